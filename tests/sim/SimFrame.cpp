/*
 * Builds the messages of the simulated panel link and converts signal levels; the frame builder
 * runs the checksum over the letter and body it has just joined, and the length table says where a
 * request ends.
 */
#include "tests/sim/SimFrame.h"

uint8_t SimCrc8(const uint8_t* pBytes, size_t nCount, uint8_t nPolynomial) {
  uint8_t nCrc = 0xFF;
  for (size_t i = 0; i < nCount; i++) {
    nCrc ^= pBytes[i];
    for (int nBit = 0; nBit < 8; nBit++) {
      nCrc = (nCrc & 0x80) ? uint8_t((nCrc << 1) ^ nPolynomial) : uint8_t(nCrc << 1);
    }
  }
  return nCrc;
}

std::vector<uint8_t> SimFrame(uint8_t nPolynomial, uint8_t nLetter,
                              const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame;
  frame.reserve(body.size() + 2);
  frame.push_back(nLetter);
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(SimCrc8(frame.data(), frame.size(), nPolynomial));
  return frame;
}

size_t SimRequestLength(uint8_t nLetter) {
  switch (nLetter) {
  case 'V':
  case 'z':
  case 'Y':
  case 'C':
  case 'G':
    return 2;
  case 'e':
  case 'S':
  case 'L':
  case 'D':
  case 'W':
  case 'T':
    return 3;
  case 'M':
  case 'A':
    return 4;
  default:
    return 0;
  }
}

int8_t SimSignalByte(double dDbm) {
  double x = (dDbm + 74.0) * 2.0;
  // The clamp comes before the cast so that the result fits one signed byte: -97 dBm gives -46,
  // while -150 dBm gives -152 and becomes -128.
  if (x < -128.0) {
    return -128;
  }
  if (x > 127.0) {
    return 127;
  }
  return int8_t(int(x)); // int() truncates toward zero
}

double SimSignalDbm(int8_t nByte) {
  return nByte * 0.5 - 74.0;
}
