#pragma once
// AStdMemFile: a byte channel on a memory buffer, either a read-only view of
// the caller's bytes or a growable buffer that the channel owns.

#include "lib/StdData.h"

class AString;

class AStdMemFile : public AStdData {
public:
  static const int32_t nTypeId;
  // Capacity of a buffer opened without data, and growth step of every owned
  // buffer.
  static uint32_t DefaultStep;

  AStdMemFile() = default;
  ~AStdMemFile() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || AStdData::IsType(nType); }

  // Releases an owned buffer; every field returns to 0.  Answers 0.
  int Close() override;
  bool IsOpen() const override { return pBuffer != nullptr; }
  // Copies from the position and advances it; 0 at the end, -1 when closed.
  int ReadRaw(void* pOut, uint32_t nBytes) override;
  // Writes at the position, growing an owned buffer as needed, and keeps a 0
  // byte after the data.  -1 for a read-only view, when closed, or when the
  // buffer cannot grow; a failed growth loses the buffer and closes the
  // channel.
  int WriteRaw(const void* pIn, uint32_t nBytes) override;
  // Offset from the start, the position or the length (whence 0, 1, 2); a
  // result outside 0 to the length answers -1 and keeps the position.  Any
  // other whence is a programming error.
  int Seek(int32_t nOffset, int nWhence) override;
  int Tell() override;
  int IsEOF() override;
  int Flush() override;
  void Rewind() override;

  // pszMode is tested for single letters:
  //  'r': a read-only view of pData (not copied, must outlive the channel);
  //       data and a non-zero length are required.
  //  'w' / 'a': an owned buffer, holding a copy of pData when given, with the
  //       position at the start ('w') or after the data ('a').
  // False for any other mode, on a failed allocation, and when the channel is
  // already open (the open buffer is kept).
  virtual bool Open(const char* pszMode, const void* pData = nullptr, uint32_t nLength = 0);

  // The data up to the first 0 byte, never beyond the length; empty when
  // closed.
  AString GetText() const;

  // Direct access for tests and owners: the data and its length.
  const uint8_t* GetData() const { return pBuffer; }
  uint32_t GetLength() const { return nLength; }
  uint32_t GetCapacity() const { return nCapacity; }

private:
  uint8_t* pBuffer{nullptr};
  uint32_t nPosition{0};
  uint32_t nLength{0};
  uint32_t nCapacity{0};
  uint32_t nStep{0}; // 0: a read-only view
  bool bOwns{false};
};
