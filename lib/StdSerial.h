#pragma once
// AStdSerial: the byte channel over a serial port.
//
// The port is a terminal device in raw mode (no line editing, no echo, no
// character translation) opened exclusively.  Reading never waits: a read
// takes only the bytes the driver has already received.  A write waits for
// the port at most the write time-out (2 s unless changed) and then fails,
// so an unplugged adapter or a held CTS line cannot freeze the caller.
//
// Port names: an absolute device path ("/dev/ttyUSB0") is used as it stands;
// "COMn" in any letter case names /dev/ttyS(n-1).  Any other name is refused.

#include <cstdint>

#include "lib/StdData.h"

class AList;
class AString;

class AStdSerial : public AStdData {
public:
  static const int32_t nTypeId;

  // Line modes for Open: data bits, parity and stop bits.
  enum : int {
    Mode8N1 = 0,
    Mode8E1 = 1,
    Mode8O1 = 2,
    Mode8N2 = 3,
    Mode8E2 = 4,
    Mode8O2 = 5, // any other value is 8N1
  };

  static constexpr uint32_t DefaultWriteTimeoutMs = 2000;

  AStdSerial() = default;
  ~AStdSerial() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || AStdData::IsType(nType); }

  // Closes the port when open; always 0.
  int Close() override;
  bool IsOpen() const override { return nHandle >= 0; }
  // Bytes received and not yet read; -1 when closed or when the port no
  // longer answers (the device was unplugged or the far end hung up).
  int BytesAvailable() override;
  // Bytes the driver still has to send; -1 when closed or the query fails.
  int BytesPending() override;
  // Discards everything received and everything not yet sent, without
  // waiting; 0, or -1 when closed or the driver refuses.
  int Flush() override;
  // min(nBytes, BytesAvailable()) bytes, never waiting: 0 when nothing has
  // arrived, -1 when closed or when BytesAvailable fails.
  int ReadRaw(void* pBuffer, uint32_t nBytes) override;
  // The bytes the port took within the write time-out; -1 when closed, when
  // the port fails, or when it took nothing in that time.
  int WriteRaw(const void* pBuffer, uint32_t nBytes) override;

  // Opens pszPortName at nBaud with the line mode, hardware flow control
  // (RTS/CTS) when bFlow, DTR and RTS raised, both queues emptied.  False
  // (still closed) when the name is refused, the device can't be opened, is
  // in use by another program or is not a serial device; GetOpenError then
  // says which.  A setting the driver does not keep (an unsupported baud
  // rate, say) is written to the diagnostics and the port stays open with
  // what the driver kept.  An open channel refuses a second Open and stays
  // as it is.
  virtual bool Open(const char* pszPortName, uint32_t nBaud, bool bFlow, int nMode);

  // Why the last Open failed, as a system error number:
  //   ENOENT, ENOTDIR, ENODEV, ENXIO or EIO  there is no such device (or no
  //                                          hardware behind its name)
  //   EACCES or EPERM                        the user may not open it
  //   EBUSY                                  another program holds it
  //   ENOTTY                                 it is no serial device
  //   EINVAL                                 the name is neither COMn nor a path
  // or what else the system answered; 0 after an Open that succeeded and on a
  // channel never opened.
  int GetOpenError() const { return nOpenError; }

  // Whether Open would find the port usable now: 0, or the error number Open
  // would leave (see GetOpenError).  The device is opened and closed again
  // without a change to its line settings or modem lines; a file that is no
  // character device is not opened at all.
  static int CheckPort(const char* pszPortName);

  // The device path for a port name (see the class comment); empty when the
  // name is refused.
  static AString DevicePath(const char* pszPortName);

  // Empties List (deleting its nodes), then appends "COMn" for each n from 1
  // to nCount - 1 whose device exists.  Answers the list's count.
  static int ListPorts(AList& List, int nCount);

  // The descriptor of the open port (-1 when closed), for callers that wait
  // on it with poll().
  int GetHandle() const { return nHandle; }
  // How long one WriteRaw may wait for the port to take bytes.
  void SetWriteTimeout(uint32_t nMs) { nWriteTimeoutMs = nMs; }

private:
  // The device opened, locked against other programs and checked to be a
  // terminal; -1 with nError set otherwise.
  static int OpenLocked(const char* pszPath, int& nError);
  bool Configure(const char* pszPath, uint32_t nBaud, bool bFlow, int nMode);
  // Moves what the driver holds into the input block; false when the port
  // failed.
  bool DrainDriver();
  void ReleaseInput();

  int nHandle{-1};
  int nOpenError{0};
  uint32_t nWriteTimeoutMs{DefaultWriteTimeoutMs};
  // Bytes taken from the driver and not yet read.  Counting them here gives
  // an exact BytesAvailable on every kind of terminal device.
  uint8_t* pInput{nullptr};
  uint32_t nInput{0};
  uint32_t nInputCapacity{0};
};
