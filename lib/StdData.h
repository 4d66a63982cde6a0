#pragma once
// AStdData: the one byte-channel interface of the library.
//
// Files, descriptors, memory buffers, serial ports and sockets all derive from
// AStdData and are used through it.  A channel supplies two raw operations,
// ReadRaw and WriteRaw; everything else here (characters, lines, formatted
// text, items in a chosen byte order and the typed reads and writes) is built
// on those two unless a channel overrides it.
//
// Results follow the C runtime: a count of bytes or items, 0 when nothing
// could be moved right now, -1 on failure or when the channel is closed.
// Nothing throws.  A channel has identity and is never copied.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "lib/NodeType.h"

// Byte-order modes for the item operations (the `swap` argument):
//   0  data in the host's order: never reversed
//   1  data in the opposite order: always reversed
//   2  data little-endian: reversed on a big-endian host
//   3  data big-endian: reversed on a little-endian host
// Items of 16 bytes or more are never reversed, whatever the mode.  A mode
// above 3 is a programming error and stops the program.
enum : uint32_t {
  SWAP_NATIVE = 0,
  SWAP_ALWAYS = 1,
  SWAP_LE = 2,
  SWAP_BE = 3,
};

// Whether items stored in byte-order mode `swap` need reversing on this host.
extern const bool SwapNeeded[4];

class AStdData : public ANodeType {
public:
  static const int32_t nTypeId;

  AStdData() = default;
  AStdData(const AStdData&) = delete;
  AStdData& operator=(const AStdData&) = delete;
  ~AStdData() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nType) const override { return nType == nTypeId || ANodeType::IsType(nType); }

  // Base answers: Close -1, IsOpen false.
  virtual int Close();
  virtual bool IsOpen() const;
  // Bytes that can be read now: the base answers INT32_MAX when open (no
  // known limit), -1 when closed.  Stream channels answer their real queue.
  virtual int BytesAvailable();
  // Bytes written but not yet sent: 0 when open, -1 when closed.
  virtual int BytesPending();

  // Reads up to nItems items of nItemSize bytes and reverses each item when
  // `swap` asks for it.  Answers the number of whole items read, 0 when none
  // are there now, -1 on failure.  An item is never split: on a channel that
  // knows how many bytes are queued, only whole items are asked for and the
  // rest stays unread; where a channel still hands over part of an item, the
  // rest of it is waited for, or the part is put back when the channel can
  // seek.
  virtual int ReadItems(void* pBuffer, uint32_t nItemSize, uint32_t nItems, uint32_t swap);
  // Writes nItems items, reversing a private copy when `swap` asks for it
  // (the caller's buffer is never changed).  Answers the number of whole items
  // taken, 0 or -1 as ReadItems.  When a channel takes only part of an item,
  // the item counts as written and its remaining bytes go out before anything
  // else this channel writes through AStdData's own write operations.
  virtual int WriteItems(const void* pBuffer, uint32_t nItemSize, uint32_t nItems, uint32_t swap);

  int ReadItemsLE(void* pBuffer, uint32_t nItemSize, uint32_t nItems) {
    return ReadItems(pBuffer, nItemSize, nItems, SWAP_LE);
  }
  int ReadItemsBE(void* pBuffer, uint32_t nItemSize, uint32_t nItems) {
    return ReadItems(pBuffer, nItemSize, nItems, SWAP_BE);
  }
  int WriteItemsLE(const void* pBuffer, uint32_t nItemSize, uint32_t nItems) {
    return WriteItems(pBuffer, nItemSize, nItems, SWAP_LE);
  }
  int WriteItemsBE(const void* pBuffer, uint32_t nItemSize, uint32_t nItems) {
    return WriteItems(pBuffer, nItemSize, nItems, SWAP_BE);
  }

  int ReadBytes(void* pBuffer, uint32_t nBytes, uint32_t swap = SWAP_NATIVE) {
    return ReadItems(pBuffer, 1, nBytes, swap);
  }
  int WriteBytes(const void* pBuffer, uint32_t nBytes, uint32_t swap = SWAP_NATIVE) {
    return WriteItems(pBuffer, 1, nBytes, swap);
  }
  int ReadBytesLE(void* pBuffer, uint32_t nBytes) { return ReadItems(pBuffer, 1, nBytes, SWAP_LE); }
  int ReadBytesBE(void* pBuffer, uint32_t nBytes) { return ReadItems(pBuffer, 1, nBytes, SWAP_BE); }
  int WriteBytesLE(const void* pBuffer, uint32_t nBytes) {
    return WriteItems(pBuffer, 1, nBytes, SWAP_LE);
  }
  int WriteBytesBE(const void* pBuffer, uint32_t nBytes) {
    return WriteItems(pBuffer, 1, nBytes, SWAP_BE);
  }

  // Calls ReadBytes until nBytes came or the channel gives nothing more
  // (nothing there now, the end, a failure); answers the bytes read.
  uint32_t ReadFully(void* pBuffer, uint32_t nBytes);
  // Calls WriteBytes until all nBytes are taken; false as soon as the channel
  // takes nothing more (what it took before stays written).
  bool WriteFully(const void* pBuffer, uint32_t nBytes);

  // Typed reads and writes, one overload set per role.  The single-value forms
  // answer true only when one whole item went through; the array forms answer
  // the number of whole items, or 0 / -1 when none went through.  "long" items
  // of the stream formats are 32-bit: use int32_t / uint32_t for them.
#define QM_STDDATA_TYPED(T)                                                                        \
  bool Read(T& value, uint32_t swap) {                                                             \
    return ReadItems(&value, sizeof(T), 1, swap) == 1;                                             \
  }                                                                                                \
  bool ReadLE(T& value) {                                                                          \
    return Read(value, SWAP_LE);                                                                   \
  }                                                                                                \
  bool ReadBE(T& value) {                                                                          \
    return Read(value, SWAP_BE);                                                                   \
  }                                                                                                \
  bool Write(const T& value, uint32_t swap) {                                                      \
    return WriteItems(&value, sizeof(T), 1, swap) == 1;                                            \
  }                                                                                                \
  bool WriteLE(const T& value) {                                                                   \
    return Write(value, SWAP_LE);                                                                  \
  }                                                                                                \
  bool WriteBE(const T& value) {                                                                   \
    return Write(value, SWAP_BE);                                                                  \
  }                                                                                                \
  int ReadArray(T* pItems, uint32_t nItems, uint32_t swap) {                                       \
    return ReadItems(pItems, sizeof(T), nItems, swap);                                             \
  }                                                                                                \
  int ReadArrayLE(T* pItems, uint32_t nItems) {                                                    \
    return ReadArray(pItems, nItems, SWAP_LE);                                                     \
  }                                                                                                \
  int ReadArrayBE(T* pItems, uint32_t nItems) {                                                    \
    return ReadArray(pItems, nItems, SWAP_BE);                                                     \
  }                                                                                                \
  int WriteArray(const T* pItems, uint32_t nItems, uint32_t swap) {                                \
    return WriteItems(pItems, sizeof(T), nItems, swap);                                            \
  }                                                                                                \
  int WriteArrayLE(const T* pItems, uint32_t nItems) {                                             \
    return WriteArray(pItems, nItems, SWAP_LE);                                                    \
  }                                                                                                \
  int WriteArrayBE(const T* pItems, uint32_t nItems) {                                             \
    return WriteArray(pItems, nItems, SWAP_BE);                                                    \
  }

  QM_STDDATA_TYPED(int8_t)
  QM_STDDATA_TYPED(uint8_t)
  QM_STDDATA_TYPED(int16_t)
  QM_STDDATA_TYPED(uint16_t)
  QM_STDDATA_TYPED(int32_t)
  QM_STDDATA_TYPED(uint32_t)
  QM_STDDATA_TYPED(int64_t)
  QM_STDDATA_TYPED(uint64_t)
  QM_STDDATA_TYPED(float)
  QM_STDDATA_TYPED(double)
#undef QM_STDDATA_TYPED

  // Formatted text, written with WriteRaw.  Answers what WriteRaw answered, or
  // the formatter's 0 / -1 when it produced nothing.
  int Printf(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  virtual int VPrintf(const char* pszFormat, va_list va) __attribute__((format(printf, 2, 0)));

  // One byte out: the character (as written), or -1.
  virtual int PutC(int c);
  // One byte in: 0 to 255, or -1 when none could be read.
  virtual int GetC();
  // The text without its terminator and without an added newline; answers
  // what WriteRaw answered (-1 for a null text).
  virtual int PutS(const char* pszText);
  // One line of at most nSize - 1 bytes into pBuffer, always terminated.  The
  // base consumes the line feed without storing it (carriage returns are
  // kept) and answers null for an empty line as well as at the end of the
  // data; the file channel keeps the line feed instead.
  virtual char* GetS(char* pBuffer, int nSize);

  // Base: -1 (no position).
  virtual int Tell();
  // Whence 0 / 1 / 2 from the start / the position / the end.  The base can
  // only skip forward (whence 1, offset >= 0) by reading and discarding;
  // answers 0 when every byte was skipped, -1 otherwise (also when the channel
  // has nothing to read at the moment, rather than waiting for it).
  virtual int Seek(int32_t nOffset, int nWhence);
  virtual int Flush();
  virtual void Rewind();
  virtual int IsEOF();
  virtual int IsError();
  virtual int SetBuffer(char* pBuffer, int nMode, size_t nSize);
  virtual int SetBinary(bool bBinary);

  // The two raw operations every channel supplies.  ReadRaw answers the bytes
  // read, 0 when none are there now, -1 on failure or when closed; WriteRaw
  // the bytes accepted or -1.  Both base forms answer -1.
  virtual int ReadRaw(void* pBuffer, uint32_t nBytes);
  virtual int WriteRaw(const void* pBuffer, uint32_t nBytes);

protected:
  // Forgets the unsent end of a torn item; channels call it when they close.
  void DropPendingTail();

private:
  int WriteOut(const void* pBuffer, uint32_t nBytes);
  bool SendPendingTail();
  int CompleteTornItem(const uint8_t* pItem, uint32_t nItemSize, uint32_t nDone);
  int CompletePartialRead(uint8_t* pItem, uint32_t nItemSize, uint32_t nHave);

  // The part of an item a channel did not take yet, sent before new output.
  uint8_t* pTail{nullptr};
  uint32_t nTail{0};
};
