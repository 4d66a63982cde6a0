#pragma once
// Event<TOwner, T>: an ordered list of (callback, context) subscriptions,
// fired with (owner, argument, context).
//
// The event owns only its entry array: neither the owner nor the contexts.
// A subscriber that goes away before the owner unsubscribes first.
//
// Fire calls the subscriptions in order and reads the array anew before every
// call, so a callback may subscribe or unsubscribe during a fire:
//  - an entry appended during a fire is called later in the same fire;
//  - removing an entry at or before the current one moves the later entries
//    down, and the entry that moves into the current place is skipped in this
//    fire only;
//  - an entry removed behind the current one is not called in this fire.
// Firing allocates nothing. GUI thread only.

#include <cstddef>
#include <vector>

template <class TOwner, class T> struct EventEntry {
  typedef void (*Callback)(TOwner* pOwner, T Argument, void* pContext);

  Callback pCallback{nullptr};
  void* pContext{nullptr};
};

template <class TOwner, class T> class Event {
public:
  typedef EventEntry<TOwner, T> Entry;
  typedef typename Entry::Callback Callback;

  explicit Event(TOwner* pOwnerIn = nullptr) : pOwner(pOwnerIn) {}
  virtual ~Event() = default;

  // An event belongs to the object that holds it; a copy would report for
  // the wrong owner.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Appends the pair unless the same callback is already subscribed with the
  // same context (pointer identity of both). A null callback is ignored.
  void Subscribe(Callback pCallback, void* pContext) {
    if (pCallback == nullptr || Find(pCallback, pContext) >= 0)
      return;
    aEntries.push_back(Entry{pCallback, pContext});
  }

  // Removes the first entry equal to the pair, keeping the order of the
  // others; nothing when the pair is absent.
  void Unsubscribe(Callback pCallback, void* pContext) {
    const int nIndex = Find(pCallback, pContext);
    if (nIndex >= 0)
      aEntries.erase(aEntries.begin() + nIndex);
  }

  // Calls every subscription in order with (owner, argument, context) before
  // returning.
  void Fire(T Argument) const {
    for (size_t i = 0; i < aEntries.size(); ++i) {
      const Entry entry = aEntries[i];
      entry.pCallback(pOwner, Argument, entry.pContext);
    }
  }

  int Count() const { return static_cast<int>(aEntries.size()); }
  bool IsSubscribed(Callback pCallback, void* pContext) const {
    return Find(pCallback, pContext) >= 0;
  }

  TOwner* GetOwner() const { return pOwner; }
  void SetOwner(TOwner* pOwnerIn) { pOwner = pOwnerIn; }

private:
  int Find(Callback pCallback, void* pContext) const {
    for (size_t i = 0; i < aEntries.size(); ++i) {
      if (aEntries[i].pCallback == pCallback && aEntries[i].pContext == pContext)
        return static_cast<int>(i);
    }
    return -1;
  }

  std::vector<Entry> aEntries;
  TOwner* pOwner{nullptr};
};
