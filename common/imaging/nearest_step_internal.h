#pragma once
// Integer error stepping of nearest-pixel scaling from n source to m destination positions:
// which source position each destination position takes, without a division.
class NearestStep {
public:
    NearestStep(int source, int dest) : mSource(source), mDest(dest) { Restart(); }

    void Restart() {
        mPos = 0;
        mError = mDest > mSource ? 3 * mSource - 2 * mDest : 2 * mDest - mSource;
    }

    int Position() const { return mPos; }

    // After each destination position.
    void Next() {
        if (mDest == mSource) {
            ++mPos;
        } else if (mDest > mSource) {
            if (mError < 0) {
                mError += 2 * mSource;
            } else {
                ++mPos;
                mError += 2 * mSource - 2 * mDest;
            }
        } else {
            ++mPos;
            while (mError < 0) {
                ++mPos;
                mError += 2 * mDest;
            }
            mError += 2 * mDest - 2 * mSource;
        }
    }

private:
    int mSource;
    int mDest;
    int mPos = 0;
    int mError = 0;
};

inline int RectWidth(const RECT& r) { return r.right - r.left; }
inline int RectHeight(const RECT& r) { return r.bottom - r.top; }
