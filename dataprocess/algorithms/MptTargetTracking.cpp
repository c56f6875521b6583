/*
 * Follows clusters of a range-angle map between frames as tracks with ids. ClassifyClusters sorts
 * packed cells into entry records near the borders and interior records. AssociateTracks pairs
 * interior records with existing tracks, passes the leftovers to ConfirmCandidates and lets
 * unmatched tracks coast through AgeTracks. UpdateTrackKalman runs one filter per id on the
 * measured positions and writes back the filtered ones, which the next association compares.
 */
#include "dataprocess/algorithms/MptTargetTracking_internal.h"

#include <algorithm>
#include <cmath>

#include "dataprocess/algorithms/BuildRangeAngleMap_internal.h"
#include "dataprocess/algorithms/MptPackedCell.h"

namespace {
constexpr double kConfirmDistance = 15.0;
constexpr double kAssociateDistance = 10.0;
constexpr double kBorderDistance = 15.0;
constexpr double kClusterAcceleration = -4.0;
constexpr int kStateValues = 6;

double TanDegrees(double degrees) { return std::tan(degrees * (M_PI / 180.0)); }

// Functions, not globals: the control object's filters are built by another file's static
// initialiser, which may run first.
double Tan50() { return TanDegrees(50.0); }
double Tan60() { return TanDegrees(60.0); }
// Negative, about -1.73, so the left lines move to smaller columns as the row grows and mirror the
// right ones.
double Tan120() { return TanDegrees(120.0); }
double Tan130() { return TanDegrees(130.0); }

// Compares filtered positions. For a fresh cluster record these are the cluster's own cell; for a
// track they are the last filter output.
double Distance(const tagMPT_TRACK_RECORD& a, const tagMPT_TRACK_RECORD& b) {
    const double dr = a.filteredRow - b.filteredRow;
    const double dc = a.filteredColumn - b.filteredColumn;
    return std::sqrt(dr * dr + dc * dc);
}

bool Holds(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The zone table for a map whose rows reach past the 50-degree lines' side edges (the only
// case a range-angle map of W rows and ceil(sin 60 x W) half width can have).
bool IsEntryPastR50(const tagMPT_MAP_BOUNDS& b, double v, double h, double lo, double li, double ri, double ro) {
    // Up to row r60 the entry zone is the two wedges between the outer and inner lines, plus rows
    // 0 to 4 between the inner lines.
    if (0 <= v && v <= b.r60 && ((lo < h && h < li) || (ri < h && h < ro) || (v < 5 && li < h && h < ri))) return true;
    // Beyond r60 the outer lines have left the map, so the zone runs from the inner lines to the
    // side edges.
    if (b.r60 < v && v < b.r50 && ((1 <= h && h < li) || (ri < h && h < 2 * b.halfWidth + 1))) return true;
    // Past r50 the inner lines have left the map as well. The limits are now fixed cell numbers
    // that do not scale with the bounds; on a 113-column map they leave six columns on each side.
    return b.r50 < v && v < b.rows && (h < 6 || h > 106 || v >= 59);
}

bool IsInteriorPastR50(const tagMPT_MAP_BOUNDS& b, double v, double h, double li, double ri) {
    return (5 < v && v < b.r50 && li < h && h < ri) || (b.r50 < v && v < 59 && 6 <= h && h <= 106);
}

bool IsEntryBelowR60(double v, double h, double lo, double li, double ri, double ro) {
    return (lo <= h && h <= li) || (ri <= h && h <= ro) || (li < h && h < ri && (v < 5 || v >= 60));
}

bool IsEntryBelowR50(const tagMPT_MAP_BOUNDS& b, double v, double h, double lo, double li, double ri, double ro) {
    if (0 <= v && v < b.r60 && ((lo <= h && h <= li) || (ri <= h && h <= ro))) return true;
    return b.r60 <= v && v <= b.rows && ((0 <= h && h < li) || (ri <= h && h < 2 * b.halfWidth + 1) || v >= 60);
}

bool IsInteriorBeforeR50(double v, double h, double li, double ri) { return 6 <= v && v <= 58 && li < h && h < ri; }

void CopyState(const CKalmanPositionFilter& filter, tagMPT_TRACK_RECORD& track) {
    double state[kStateValues] = {};
    const tagComplex* cells = filter.mState.buffer.GetArray();
    // A filter without cells, or with fewer than six, leaves the remaining values at 0. The order
    // is position, velocity, acceleration, each with the row first.
    const int rows = cells != nullptr ? std::min(filter.mState.Size(), kStateValues) : 0;
    for (int i = 0; i < rows; ++i) state[i] = cells[i].re;
    track.filteredRow = state[0];
    track.filteredColumn = state[1];
    track.rowVelocity = state[2];
    track.columnVelocity = state[3];
    track.rowAcceleration = state[4];
    track.columnAcceleration = state[5];
}

int32_t TakeNextId(int32_t& nextId) {
    const int32_t id = nextId;
    // Wraps rather than overflowing; ids run out only after 2^31 tracks.
    nextId = static_cast<int32_t>(static_cast<uint32_t>(nextId) + 1u);
    return id;
}
}  // namespace

tagMPT_MAP_BOUNDS MakeMptMapBounds(int forwardCells) {
    tagMPT_MAP_BOUNDS b{};
    b.rows = std::max(forwardCells, 0);
    b.halfWidth = RangeAngleMapHalfWidth(b.rows);
    b.centre = static_cast<int>((2 * b.halfWidth + 1) * 0.5);
    // The last whole rows before the 60- and 50-degree lines reach the side edges. A half width of
    // 56 gives 56 / 1.732 = 32 and 56 / 1.192 = 46.
    b.r60 = static_cast<int>(std::floor(b.halfWidth / Tan60()));
    b.r50 = static_cast<int>(std::floor(b.halfWidth / Tan50()));
    return b;
}

// Left lines round down and right lines round up, so the zones widen outwards. With centre 56, row
// 10 gives 38, 44, 68 and 74 for the four lines from left to right.
double MptOuterLeftColumn(const tagMPT_MAP_BOUNDS& b, double v) { return std::floor(b.centre + v * Tan120()); }
double MptInnerLeftColumn(const tagMPT_MAP_BOUNDS& b, double v) { return std::floor(b.centre + v * Tan130()); }
double MptInnerRightColumn(const tagMPT_MAP_BOUNDS& b, double v) { return std::ceil(b.centre + v * Tan50()); }
double MptOuterRightColumn(const tagMPT_MAP_BOUNDS& b, double v) { return std::ceil(b.centre + v * Tan60()); }

bool IsInsideOuterLines(const tagMPT_MAP_BOUNDS& b, int row, int column) {
    const double v = row, h = column;
    // Uses the unrounded lines: with centre 56, row 10 accepts columns 39 to 73. Row 0 accepts
    // none, because both lines meet at the centre.
    return h > v * Tan120() + b.centre && h < v * Tan60() + b.centre;
}

tagMPT_TRACK_RECORD MptRecordFromCluster(int row, int column) {
    const double v = row, h = column;
    // The cell fills both the measured and the filtered position, so Distance works before any
    // filter exists. The id stays -1 until a track id is assigned.
    return tagMPT_TRACK_RECORD{-1, v, h, 0, v, h, 0.0, 0.0, kClusterAcceleration, kClusterAcceleration};
}

void ClassifyClusters(const tagMPT_MAP_BOUNDS& b, CPtrCtrl* clusters, MptTrackList& entries, MptTrackList& interior) {
    if (clusters == nullptr) return;
    for (int n = 0, count = clusters->GetCount(); n < count; ++n) {
        const void* cell = clusters->GetAt(n);
        const int row = MptCellRow(cell);
        const int column = MptCellColumn(cell);
        const double v = row, h = column;
        const double lo = MptOuterLeftColumn(b, v), li = MptInnerLeftColumn(b, v);
        const double ri = MptInnerRightColumn(b, v), ro = MptOuterRightColumn(b, v);
        bool entry = false, inside = false;
        // The zone table depends on how far the rows reach. With r60 at 32 and r50 at 46, a 64-row
        // map takes the last branch.
        if (b.rows < b.r60) {
            entry = IsEntryBelowR60(v, h, lo, li, ri, ro);
            inside = IsInteriorBeforeR50(v, h, li, ri);
        } else if (b.rows < b.r50) {
            entry = IsEntryBelowR50(b, v, h, lo, li, ri, ro);
            inside = IsInteriorBeforeR50(v, h, li, ri);
        } else {
            entry = IsEntryPastR50(b, v, h, lo, li, ri, ro);
            inside = IsInteriorPastR50(b, v, h, li, ri);
        }
        // Entry is tested first and wins if both hold; a cell in neither zone yields no record.
        if (entry)
            entries.push_back(MptRecordFromCluster(row, column));
        else if (inside)
            interior.push_back(MptRecordFromCluster(row, column));
    }
}

void ConfirmCandidates(const MptTrackList& candidates, const MptTrackList& interior, MptTrackList& newCandidates,
                       int32_t& nextId, MptTrackList& tracks) {
    for (const tagMPT_TRACK_RECORD& record : interior) {
        // One candidate closer than 15 cells is enough. Candidates are not used up, so the same
        // one can confirm several records.
        const bool confirmed = std::any_of(candidates.begin(), candidates.end(), [&](const tagMPT_TRACK_RECORD& c) {
            return Distance(c, record) < kConfirmDistance;
        });
        if (!confirmed) {
            // Kept as a candidate, so that a record near it in a later call can become a track.
            newCandidates.push_back(record);
            continue;
        }
        tagMPT_TRACK_RECORD track = record;
        track.id = TakeNextId(nextId);
        tracks.push_back(track);
    }
}

void AssociateTracks(const tagMPT_MAP_BOUNDS& b, int disappearCount, MptTrackList& tracks, MptTrackList& interior,
                     const MptTrackList& candidates, MptTrackList& newCandidates, int32_t& nextId) {
    const size_t nt = tracks.size(), nr = interior.size();
    std::vector<int> trackOfRecord(nr, -1);
    std::vector<char> trackTaken(nt, 0);
    // The shorter list chooses, one entry at a time, its nearest free partner closer than 10
    // cells. The pairing is greedy and depends on order: with tracks at columns 0 and 5 and
    // records at 4 and 6 in one row, the first record takes the track at 5 and the second is left
    // with the one at 0, six cells away.
    if (nt < nr) {
        for (size_t t = 0; t < nt; ++t) {
            double best = kAssociateDistance;
            int chosen = -1;
            for (size_t r = 0; r < nr; ++r) {
                if (trackOfRecord[r] >= 0) continue;
                const double d = Distance(tracks[t], interior[r]);
                if (d < best) {
                    best = d;
                    chosen = static_cast<int>(r);
                }
            }
            if (chosen < 0) continue;
            trackOfRecord[static_cast<size_t>(chosen)] = static_cast<int>(t);
            trackTaken[t] = 1;
        }
    } else {
        for (size_t r = 0; r < nr; ++r) {
            double best = kAssociateDistance;
            int chosen = -1;
            for (size_t t = 0; t < nt; ++t) {
                if (trackTaken[t]) continue;
                const double d = Distance(tracks[t], interior[r]);
                if (d < best) {
                    best = d;
                    chosen = static_cast<int>(t);
                }
            }
            if (chosen < 0) continue;
            trackOfRecord[r] = chosen;
            trackTaken[static_cast<size_t>(chosen)] = 1;
        }
    }

    MptTrackList next;
    MptTrackList unmatched;
    for (size_t r = 0; r < nr; ++r) {
        if (trackOfRecord[r] < 0) {
            unmatched.push_back(interior[r]);
            continue;
        }
        // The record brings the new position and only the id comes from the old track. Velocity
        // and acceleration are restored when UpdateTrackKalman copies the filter state.
        tagMPT_TRACK_RECORD record = interior[r];
        record.id = tracks[static_cast<size_t>(trackOfRecord[r])].id;
        record.missedCount = 0;
        next.push_back(record);
    }
    // From here on the caller's interior list holds only the unmatched records.
    interior.swap(unmatched);
    // New tracks go into next rather than tracks, because trackTaken still indexes the old list
    // below.
    ConfirmCandidates(candidates, interior, newCandidates, nextId, next);

    MptTrackList coasting;
    for (size_t t = 0; t < nt; ++t)
        if (!trackTaken[t]) coasting.push_back(tracks[t]);
    // Only unmatched tracks are aged, so matched and newly confirmed ones keep a missed count of
    // 0.
    AgeTracks(b, disappearCount, coasting);
    next.insert(next.end(), coasting.begin(), coasting.end());
    tracks.swap(next);
}

void AgeTracks(const tagMPT_MAP_BOUNDS& b, int disappearCount, MptTrackList& tracks) {
    MptTrackList kept;
    for (tagMPT_TRACK_RECORD track : tracks) {
        ++track.missedCount;
        // Without a measurement the track's last filtered position stands in for one, so the next
        // filter update has an input.
        track.measuredRow = track.filteredRow;
        track.measuredColumn = track.filteredColumn;
        // With a disappearCount of 3 a track survives three misses in a row and is dropped at the
        // fourth. Leaving the field of view drops it at once.
        if (IsLeavingFieldOfView(b, track.filteredRow, track.filteredColumn) == 1 ||
            track.missedCount > disappearCount)
            continue;
        kept.push_back(track);
    }
    tracks.swap(kept);
}

int IsLeavingFieldOfView(const tagMPT_MAP_BOUNDS& b, double row, double column) {
    const double v = row, h = column;
    // Past r50 only the fixed box limits decide; the angled lines matter for the rows before it.
    if (b.rows >= b.r50 && v > b.r50) return (v < 5 || v > 59 || h < 5 || h > 107) ? 1 : 0;
    if (v < 5 || v > 59) return 1;
    const int c2 = (2 * b.halfWidth + 1) / 2;
    // Perpendicular distance from the point to the inner line, not the column difference. On the
    // right side with centre 56, row 10 and column 75 give 7.08 / 1.556 = 4.55 cells, which is
    // under 15 and beyond column 68, so the track is leaving.
    const double dL = std::fabs(h - (c2 + v * Tan130())) / std::sqrt(Tan130() * Tan130() + 1);
    if (dL < kBorderDistance && h < MptInnerLeftColumn(b, v)) return 1;
    const double dR = std::fabs(h - (c2 + v * Tan50())) / std::sqrt(Tan50() * Tan50() + 1);
    if (dR >= kBorderDistance) return 0;
    return h > MptInnerRightColumn(b, v) ? 1 : 0;
}

void UpdateTrackKalman(MptTrackList& tracks, std::vector<int32_t>& currentIds, std::vector<int32_t>& previousIds,
                       MptKalmanFilters& filters) {
    std::vector<int32_t> newIds;
    // currentIds still holds the previous call's ids here, so this must run before it is cleared.
    for (const tagMPT_TRACK_RECORD& track : tracks)
        if (!Holds(currentIds, track.id)) newIds.push_back(track.id);
    currentIds.clear();
    for (const tagMPT_TRACK_RECORD& track : tracks) currentIds.push_back(track.id);
    // A vanished id never comes back: its filter would only take memory (a busy room makes new
    // ids all the time).
    for (auto it = filters.begin(); it != filters.end();)
        it = Holds(currentIds, it->first) ? std::next(it) : filters.erase(it);

    for (tagMPT_TRACK_RECORD& track : tracks) {
        // Ids first seen in this call are skipped, since their filter is only created below. A new
        // track is thus initialised in one call and first updated in the next.
        if (!Holds(previousIds, track.id)) continue;
        const auto found = filters.find(track.id);
        if (found == filters.end()) continue;
        found->second->Update(track.measuredRow, track.measuredColumn);
        CopyState(*found->second, track);
    }
    for (int32_t id : newIds) {
        auto filter = std::make_unique<CKalmanPositionFilter>();
        filter->mName.Format("kalman%d", id);
        for (tagMPT_TRACK_RECORD& track : tracks) {
            if (track.id != id) continue;
            filter->Init(track.measuredRow, track.measuredColumn);
            // The first output equals the measurement with no motion, replacing the preset
            // acceleration of a cluster record.
            track.filteredRow = track.measuredRow;
            track.filteredColumn = track.measuredColumn;
            track.rowVelocity = track.columnVelocity = 0.0;
            track.rowAcceleration = track.columnAcceleration = 0.0;
            break;
        }
        filters[id] = std::move(filter);
    }
    // Saved last, so the next call recognises these ids as having a filter to update.
    previousIds = currentIds;
}
