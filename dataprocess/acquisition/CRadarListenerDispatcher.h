#pragma once
// One listener list: listeners (borrowed, never freed) with their 64-bit user values. Every
// producer calls its listeners through Dispatch, with the lock held for the whole round, so a
// registration from another thread waits for the round to end.
//
// A listener may add or remove listeners of the same list from its callback: one removed is
// not called again in the running round, no other is skipped or called twice, and one added is
// first called by the next round.
#include <cstdint>
#include <type_traits>

#include "common/base/CBaseLock.h"
#include "common/base/CPtrListCtrl.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarListenerDispatcher {
public:
    CRadarListenerDispatcher();
    virtual ~CRadarListenerDispatcher();
    CRadarListenerDispatcher(const CRadarListenerDispatcher&) = delete;
    CRadarListenerDispatcher& operator=(const CRadarListenerDispatcher&) = delete;

    // Adding a listener twice only replaces its user value. A null listener is ignored.
    // Pass the interface pointer itself: Dispatch hands it back as that interface.
    void AddListener(void* listener, uint64_t user);
    // An absent listener changes nothing.
    void DelListener(void* listener);
    void DelAllListener();
    int GetCount();

    // Calls call(listener, user) for each entry in order, with the lock held. Listener is the
    // interface the entries were registered as.
    template <class Listener, class Call>
    void Dispatch(Call&& call) {
        using CallType = typename std::remove_reference<Call>::type;
        DispatchEntries(
            [](void* context, void* listener, uint64_t user) {
                (*static_cast<CallType*>(context))(static_cast<Listener*>(listener), user);
            },
            &call);
    }

private:
    typedef void (*EntryCall)(void* context, void* listener, uint64_t user);
    void DispatchEntries(EntryCall call, void* context);
    void RemoveAt(int index);

    CBaseLock mLock;
    CPtrListCtrl mListeners;
    CPtrListCtrl mUsers;
    // Rounds running on the thread that holds the lock (a callback may start another).
    int mDispatchDepth;
    // Entries removed during a round: nulled in place, dropped when the last round ends.
    int mRemovedCount;
};
