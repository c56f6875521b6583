#pragma once
// A place in a hash table's walk: the bucket and the index of a record within it.

struct tagHASHPOSITION {
    int bucket;
    int index;
};
