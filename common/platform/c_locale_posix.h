#pragma once
// The "C" locale for numbers in files and configuration text: "." as decimal point whatever the
// process locale says.

// Makes "C" the calling thread's locale for its lifetime, so printf-style formats write "." as
// decimal point; the thread's previous locale comes back on every exit.
class PlatformCLocaleScope {
public:
    PlatformCLocaleScope();
    ~PlatformCLocaleScope();
    PlatformCLocaleScope(const PlatformCLocaleScope&) = delete;
    PlatformCLocaleScope& operator=(const PlatformCLocaleScope&) = delete;

private:
    void* mPrevious;  // the thread's locale before, null when nothing was changed
};

// strtod read in the "C" locale.
double PlatformStrtodC(const char* text, char** end);
