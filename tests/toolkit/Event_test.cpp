#include "toolkit/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/BaseControl.h"

namespace {

struct Owner : IBaseControl {};

typedef Event<IBaseControl, int> IntEvent;

// A subscriber that logs its calls and can change the event from inside one.
struct Listener {
  std::string sName;
  std::vector<std::string>* pLog{nullptr};
  IntEvent* pEvent{nullptr};
  // What the next call does to the event besides logging.
  enum class Action {
    None,
    UnsubscribeSelf,
    SubscribeOther,
    UnsubscribeOther
  } eAction{Action::None};
  Listener* pOther{nullptr};

  static void OnFire(IBaseControl* pOwner, int nValue, void* pContext);
};

void Listener::OnFire(IBaseControl* /*pOwner*/, int nValue, void* pContext) {
  Listener* p = static_cast<Listener*>(pContext);
  p->pLog->push_back(p->sName + std::to_string(nValue));
  const Action eNow = p->eAction;
  p->eAction = Action::None;
  switch (eNow) {
  case Action::None:
    break;
  case Action::UnsubscribeSelf:
    p->pEvent->Unsubscribe(&Listener::OnFire, p);
    break;
  case Action::SubscribeOther:
    p->pEvent->Subscribe(&Listener::OnFire, p->pOther);
    break;
  case Action::UnsubscribeOther:
    p->pEvent->Unsubscribe(&Listener::OnFire, p->pOther);
    break;
  }
}

void OtherCallback(IBaseControl*, int, void* pContext) {
  static_cast<std::vector<std::string>*>(pContext)->push_back("other");
}

class EventTest : public ::testing::Test {
protected:
  Listener& Make(const char* pszName) {
    aListeners.push_back(Listener{pszName, &aLog, &event});
    return aListeners.back();
  }
  void SetUp() override { aListeners.reserve(8); }

  Owner owner;
  IntEvent event{&owner};
  std::vector<std::string> aLog;
  std::vector<Listener> aListeners;
};

} // namespace

TEST_F(EventTest, PassesOwnerArgumentAndContext) {
  struct Seen {
    IBaseControl* pOwner;
    int nValue;
  } seen{nullptr, 0};
  event.Subscribe(
      [](IBaseControl* pOwner, int nValue, void* pContext) {
        *static_cast<Seen*>(pContext) = Seen{pOwner, nValue};
      },
      &seen);
  event.Fire(42);
  EXPECT_EQ(seen.pOwner, &owner);
  EXPECT_EQ(seen.nValue, 42);
}

TEST_F(EventTest, SubscriptionIsAPairSubscribedOnce) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  event.Subscribe(&Listener::OnFire, &a);
  event.Subscribe(&Listener::OnFire, &a); // the same pair again
  event.Subscribe(&Listener::OnFire, &b); // the same callback, another context
  event.Subscribe(&OtherCallback, &aLog); // another callback
  event.Subscribe(nullptr, &a);           // nothing to call
  EXPECT_EQ(event.Count(), 3);
  event.Fire(1);
  EXPECT_EQ(aLog, (std::vector<std::string>{"a1", "b1", "other"}));

  aLog.clear();
  event.Unsubscribe(&OtherCallback, &a); // not there: nothing changes
  event.Unsubscribe(&Listener::OnFire, &a);
  EXPECT_EQ(event.Count(), 2);
  event.Fire(2);
  EXPECT_EQ(aLog, (std::vector<std::string>{"b2", "other"}));
}

TEST_F(EventTest, EmptyEventCallsNothing) {
  event.Fire(3);
  EXPECT_EQ(event.Count(), 0);
  EXPECT_TRUE(aLog.empty());
}

// Changes made by a callback during a fire: the array is read anew before
// every call, so the entry behind a removed one is skipped in this fire only.
TEST_F(EventTest, ChangesDuringAFire) {
  struct Case {
    const char* pszName;
    int nActor; // index of a, b, c that acts in the first fire
    Listener::Action eAction;
    int nOther; // the listener acted on (d is 3, unsubscribed at first)
    std::vector<std::string> aFirst, aSecond;
  } const aCases[] = {
      {"unsubscribe self skips the next",
       0,
       Listener::Action::UnsubscribeSelf,
       0,
       {"a1", "c1"},
       {"b2", "c2"}},
      {"unsubscribe an earlier entry skips the next",
       1,
       Listener::Action::UnsubscribeOther,
       0,
       {"a1", "b1"},
       {"b2", "c2"}},
      {"unsubscribe a later entry drops it now",
       0,
       Listener::Action::UnsubscribeOther,
       2,
       {"a1", "b1"},
       {"a2", "b2"}},
      {"subscribe a new pair calls it in the same fire",
       1,
       Listener::Action::SubscribeOther,
       3,
       {"a1", "b1", "c1", "d1"},
       {"a2", "b2", "c2", "d2"}},
      {"subscribe an existing pair changes nothing",
       1,
       Listener::Action::SubscribeOther,
       0,
       {"a1", "b1", "c1"},
       {"a2", "b2", "c2"}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    IntEvent local{&owner};
    aListeners.clear();
    aLog.clear();
    Listener* ap[4] = {&Make("a"), &Make("b"), &Make("c"), &Make("d")};
    for (Listener* p : ap)
      p->pEvent = &local;
    for (int i = 0; i < 3; ++i)
      local.Subscribe(&Listener::OnFire, ap[i]);
    ap[c.nActor]->eAction = c.eAction;
    ap[c.nActor]->pOther = ap[c.nOther];

    local.Fire(1);
    EXPECT_EQ(aLog, c.aFirst);
    aLog.clear();
    local.Fire(2);
    EXPECT_EQ(aLog, c.aSecond);
  }
}
