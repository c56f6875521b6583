// The vector scan of RadarStreamScan.cpp, written once and included there once per instruction
// set, inside a namespace that defines Vec (its registers and operations) before it, and with
// ZOLT_SCAN_TARGET defined as that set's target attribute (empty for the base set). Not a
// header of its own: no include guard, by design.

// Lanes whose leading bytes all match, 2 x lanes positions from p.
template <int N, bool kMasked>
ZOLT_SCAN_TARGET inline void LeadHits(const unsigned char* p, const ScanLead& lead, const Vec::Reg* masks,
                     const Vec::Reg* values, Vec::Reg* low, Vec::Reg* high) {
    for (int half = 0; half < 2; ++half) {
        const unsigned char* at = p + half * Vec::kLanes;
        Vec::Reg hit = Vec::CmpEq(Vec::Masked<kMasked>(Vec::Load(at + lead.offset[0]), masks[0]), values[0]);
        for (int k = 1; k < N; ++k)
            hit = Vec::And(hit, Vec::CmpEq(Vec::Masked<kMasked>(Vec::Load(at + lead.offset[k]), masks[k]), values[k]));
        *(half == 0 ? low : high) = hit;
    }
}

// The first position in [from, last] that starts with the lead, last + 1 when none does.
template <int N, bool kMasked>
ZOLT_SCAN_TARGET uint64_t FindLead(const unsigned char* data, uint64_t from, uint64_t last, const ScanLead& lead) {
    Vec::Reg masks[N];
    Vec::Reg values[N];
    for (int k = 0; k < N; ++k) {
        masks[k] = Vec::Set1(lead.mask[k]);
        values[k] = Vec::Set1(lead.value[k]);
    }
    // The rest is compared through a call: held here, it is not read again after each one.
    const unsigned char* const rest = lead.rest;
    const uint32_t restOffset = lead.restOffset;
    const uint32_t restBytes = lead.restBytes;
    const auto restMatches = [rest, restOffset, restBytes](const unsigned char* p) {
        return restBytes == 0 || std::memcmp(p + restOffset, rest, restBytes) == 0;
    };
    constexpr uint64_t kStep = 2 * Vec::kLanes;
    uint64_t pos = from;
    // One test for both halves: between syncs a stream is mostly data that matches nowhere.
    for (; pos + kStep - 1 <= last; pos += kStep) {
        Vec::Reg low;
        Vec::Reg high;
        LeadHits<N, kMasked>(data + pos, lead, masks, values, &low, &high);
        if (Vec::IsZero(Vec::Or(low, high))) continue;
        uint64_t hits = Vec::MoveMask(low) | static_cast<uint64_t>(Vec::MoveMask(high)) << Vec::kLanes;
        for (; hits != 0; hits &= hits - 1) {
            const uint64_t at = pos + static_cast<unsigned>(__builtin_ctzll(hits));
            if (restMatches(data + at)) return at;
        }
    }
    for (; pos <= last; ++pos) {
        if (LeadMatches(data + pos, lead) && restMatches(data + pos)) return pos;
    }
    return last + 1;
}

ZOLT_SCAN_TARGET uint64_t FindOther(const unsigned char* data, uint64_t from, uint64_t end, unsigned char value) {
    const Vec::Reg wanted = Vec::Set1(value);
    uint64_t pos = from;
    for (; pos + Vec::kLanes <= end; pos += Vec::kLanes) {
        const uint32_t same = Vec::MoveMask(Vec::CmpEq(Vec::Load(data + pos), wanted));
        if (same != Vec::kAllLanes) return pos + static_cast<unsigned>(__builtin_ctz(~same));
    }
    for (; pos < end; ++pos) {
        if (data[pos] != value) return pos;
    }
    return end;
}

ScanKernels MakeKernels() {
    ScanKernels k;
    k.findLead[0][0] = FindLead<1, false>;
    k.findLead[1][0] = FindLead<2, false>;
    k.findLead[2][0] = FindLead<3, false>;
    k.findLead[3][0] = FindLead<4, false>;
    k.findLead[0][1] = FindLead<1, true>;
    k.findLead[1][1] = FindLead<2, true>;
    k.findLead[2][1] = FindLead<3, true>;
    k.findLead[3][1] = FindLead<4, true>;
    k.findOther = FindOther;
    return k;
}
