#!/bin/sh
# Hosts subclass the listener interfaces and later code casts nodes: their type information
# must be visible, and the shared block handle's code is exported once by the library.
set -eu
lib=$1
demangled=$(nm -DC --defined-only "$lib" | cut -d' ' -f3-)
status=0
for name in IRadarDeviceListener IRadarSourceDataListener IRadarDataParseResultListener \
    IRadarDataProcessListener IRadarObjectDetectListener IRadarPointCloudListener \
    IRadarGestureRecognizeListener IRadarVitalSignListener IRadarABDResultListener \
    IRadarChannelDataListener IFileRadarDataSource IBaseDataFollowFilter CBaseDataFollowPushOutput \
    CRadarListenerDispatcher CDataFollowBufferList; do
    printf '%s\n' "$demangled" | grep -qxF "typeinfo for $name" || { echo "missing typeinfo for $name"; status=1; }
done
for name in 'CSmartPtr<CBaseBuffer>::CSmartPtr(CBaseBuffer*)' 'CSmartPtr<CBaseBuffer>::GetPtr() const' \
    'CSmartPtr<CBaseBuffer>::operator->() const' \
    'CSmartHandle<CBaseBuffer, false>::operator=(CSmartHandle<CBaseBuffer, false> const&)' \
    'CSmartHandle<CBaseBuffer, false>::~CSmartHandle()'; do
    printf '%s\n' "$demangled" | grep -qxF "$name" || { echo "missing $name"; status=1; }
done
exit $status
