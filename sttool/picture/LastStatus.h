#pragma once
// The GDI+ way of keeping failures in an object: a failing call stores its status, reading it
// hands it out once and resets it to Ok.
#include "sttool/picture/GdiplusTypes.h"

namespace Gdiplus {

class LastStatus {
public:
    Status Read() {
        const Status status = mStatus;
        mStatus = Ok;
        return status;
    }
    // Keeps a failure; Ok leaves the stored status alone.
    Status Keep(Status status) {
        if (status != Ok) mStatus = status;
        return status;
    }

private:
    Status mStatus = Ok;
};

}  // namespace Gdiplus
