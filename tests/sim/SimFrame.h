#pragma once
// Framing of the panel link as the simulated panel sees it.
//
// A message is one letter byte, a body of fixed length and one checksum byte;
// there is no start byte and no length field. The checksum is a CRC-8, most
// significant bit first, not reflected, initial value 0xFF, no final XOR,
// over every byte before it (the letter included). A panel uses the
// polynomial 0x85, a stand-alone receiver 0x2B, in both directions.
//
// Requests the monitor sends, with their whole lengths (checksum included):
//
//   'V' 'z' 'Y' 'C' 'G'          2   letter, crc
//   'e' 'S' 'L' 'D' 'W' 'T'      3   letter, one byte, crc
//   'M' 'A'                      4   letter, unit byte, value, crc
//
// This code is written apart from the monitor's own parser on purpose: the
// simulator is the independent far end that the monitor is tested against.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t kSimPanelPolynomial = 0x85;
constexpr uint8_t kSimReceiverPolynomial = 0x2B;

// CRC-8 over n bytes from the initial value 0xFF (0xFF for no bytes).
uint8_t SimCrc8(const uint8_t* pBytes, size_t nCount, uint8_t nPolynomial);

// Letter and body with the checksum appended.
std::vector<uint8_t> SimFrame(uint8_t nPolynomial, uint8_t nLetter,
                              const std::vector<uint8_t>& body = {});

// Whole length of a request by its letter, or 0 for a letter the monitor
// never sends.
size_t SimRequestLength(uint8_t nLetter);

// The signal byte for a level in dBm: (dBm + 74) x 2 truncated toward zero,
// clamped to -128..127, as the radio units report it.
int8_t SimSignalByte(double dDbm);
double SimSignalDbm(int8_t nByte);
