#pragma once
// The steps of the MPT filter's multi-target tracking on its range-angle map: clusters near the
// field-of-view border or the ends of the map become candidates, clusters inside are matched to
// tracks (nearest within 10 cells) or confirm a candidate within 15 cells as a new track, tracks
// without a cluster coast and age, and every track's position runs through its own Kalman filter.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/math/CKalmanPositionFilter_internal.h"

// One cluster, candidate or track.
struct tagMPT_TRACK_RECORD {
    int32_t id;  // -1 for candidates and clusters
    double measuredRow;
    double measuredColumn;
    int32_t missedCount;
    double filteredRow;
    double filteredColumn;
    double rowVelocity;
    double columnVelocity;
    double rowAcceleration;
    double columnAcceleration;
};

using MptTrackList = std::vector<tagMPT_TRACK_RECORD>;
// Keyed by track id; each filter's name is "kalman<id>".
using MptKalmanFilters = std::map<int32_t, std::unique_ptr<CKalmanPositionFilter>>;

// Rows are forward cells 0..rows-1, columns lateral cells 0..2H with the boresight at centre.
struct tagMPT_MAP_BOUNDS {
    int rows;
    int halfWidth;  // H
    int centre;     // (int)((2H + 1) x 0.5)
    int r60;        // row where the 60-degree lines reach the side edges
    int r50;        // the same for the 50-degree lines
};

tagMPT_MAP_BOUNDS MakeMptMapBounds(int forwardCells);

// Columns of the field-of-view lines at row v: the outer (60-degree) and inner (50-degree)
// lines left and right of the boresight.
double MptOuterLeftColumn(const tagMPT_MAP_BOUNDS& b, double v);
double MptInnerLeftColumn(const tagMPT_MAP_BOUNDS& b, double v);
double MptInnerRightColumn(const tagMPT_MAP_BOUNDS& b, double v);
double MptOuterRightColumn(const tagMPT_MAP_BOUNDS& b, double v);

// Whether (row, column) lies strictly inside the two 60-degree lines.
bool IsInsideOuterLines(const tagMPT_MAP_BOUNDS& b, int row, int column);

// A record for a cluster at (row, column): id -1, measured = filtered, velocities 0,
// accelerations -4.
tagMPT_TRACK_RECORD MptRecordFromCluster(int row, int column);

// clusters: packed cells (MptPackedCell.h). Border and end clusters are appended to entries,
// interior ones to interior; clusters in neither zone are dropped.
void ClassifyClusters(const tagMPT_MAP_BOUNDS& b, CPtrCtrl* clusters, MptTrackList& entries, MptTrackList& interior);

// Each interior record confirmed by the first candidate closer than 15 cells becomes a track
// with the next id; the others become new candidates.
void ConfirmCandidates(const MptTrackList& candidates, const MptTrackList& interior, MptTrackList& newCandidates,
                       int32_t& nextId, MptTrackList& tracks);

// Nearest-neighbour matching within 10 cells; unmatched records go to ConfirmCandidates,
// unmatched tracks age. tracks is replaced by the new track list; interior is consumed.
void AssociateTracks(const tagMPT_MAP_BOUNDS& b, int disappearCount, MptTrackList& tracks, MptTrackList& interior,
                     const MptTrackList& candidates, MptTrackList& newCandidates, int32_t& nextId);

// Every track misses one more detection and coasts on its filtered position; tracks that
// leave the field of view or missed more than disappearCount detections are dropped.
void AgeTracks(const tagMPT_MAP_BOUNDS& b, int disappearCount, MptTrackList& tracks);

// 1 when a track at (row, column) is about to leave the field of view, else 0.
int IsLeavingFieldOfView(const tagMPT_MAP_BOUNDS& b, double row, double column);

// Kalman step of every track that existed in the previous period, a new filter for every new
// id; filters of ids that are gone are deleted (ids are never reused).
void UpdateTrackKalman(MptTrackList& tracks, std::vector<int32_t>& currentIds, std::vector<int32_t>& previousIds,
                       MptKalmanFilters& filters);
