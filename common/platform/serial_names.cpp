/*
 * Maps COM names to character devices from one of two sources, chosen on each call by the
 * ZOLT_SERIAL_DIR variable. When it is set, symbolic links named COMn in that folder define the
 * ports; otherwise the entries of /sys/class/tty do, through a fixed numbering of tty families.
 * Both listings gather entries, sort them by number and keep one per number. Path lookup uses the
 * same source but may return a path for a port that is not there, so that opening it reports the
 * error.
 */
#include "common/platform/serial_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {
const char kSysClassTty[] = "/sys/class/tty";
const char kDevFolder[] = "/dev";

// A block of kFamilySize COM numbers for one kind of tty. The blocks must not overlap, or the
// mapping back from a number would be ambiguous: ttyS takes 1 to 100, ttyUSB 101 to 200, ttyACM
// 201 to 300.
struct TtyFamily {
    const char* prefix;
    int firstNumber;
};
const TtyFamily kFamilies[] = {{"ttyS", 1}, {"ttyUSB", 101}, {"ttyACM", 201}};
constexpr int kFamilySize = 100;

// Decimal digits only, no leading zero unless the text is "0"; -1 otherwise or above INT_MAX.
long long ParseDecimal(const char* text, bool allowZero) {
    size_t n = std::strlen(text);
    // Ten digits are enough for INT_MAX and cannot overflow the long long sum; the range is
    // checked at the end.
    if (n == 0 || n > 10) return -1;
    if (text[0] == '0' && (n > 1 || !allowZero)) return -1;
    long long value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value > INT_MAX ? -1 : value;
}

bool IsCharDevice(const std::string& path) {
    // stat follows links, so a link to a device counts as one, and a dangling link does not.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::string();
    std::string out(resolved);
    // realpath allocated the buffer, so it is freed here once copied.
    std::free(resolved);
    return out;
}

// Entry names of a folder in byte order, so results do not depend on the file system.
bool ReadFolder(const char* folder, std::vector<std::string>* names) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return false;
    while (dirent* e = readdir(dir)) names->push_back(e->d_name);
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

struct PortLink {
    int number;
    std::string linkPath;
    std::string target;  // empty when the link leads to no character device
};

// Collects links even when they lead nowhere, with an empty target: the listing drops them, while
// path lookup needs them. Returns false only when the folder cannot be read.
bool ScanLinks(const char* folder, std::vector<PortLink>* links) {
    std::vector<std::string> names;
    if (!ReadFolder(folder, &names)) return false;
    for (const std::string& name : names) {
        int number = SerialPortNumberFromName(name.c_str());
        if (number < 0) continue;
        std::string linkPath = std::string(folder) + "/" + name;
        struct stat st;
        // lstat looks at the entry itself; plain files and device nodes named COMn are not ports
        // here.
        if (lstat(linkPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        PortLink link{number, linkPath, std::string()};
        if (IsCharDevice(linkPath)) link.target = RealPath(linkPath);
        links->push_back(link);
    }
    return true;
}

// The uart type that TIOCGSERIAL reports is also in sysfs, readable without opening the port
// (opening raises DTR on many boards). The ioctl is the fallback.
bool HasRealUart(const std::string& classFolder, const std::string& devPath, const std::string& tty) {
    std::ifstream typeFile(classFolder + "/" + tty + "/type");
    long type = 0;
    // A readable type settles the question, and the port is not opened.
    if (typeFile >> type) return type != PORT_UNKNOWN;
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the port from becoming
    // the controlling terminal.
    int fd = open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    bool real = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    close(fd);
    return real;
}

// unique removes only neighbours, so the sort must come first. Being stable, it lets the entry
// added earliest win: of "COM3" and "com3" the upper-case one stays, as it comes first in byte
// order.
void SortByNumberOnce(std::vector<SerialPortEntry>* ports) {
    std::stable_sort(ports->begin(), ports->end(),
                     [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
    ports->erase(std::unique(ports->begin(), ports->end(),
                             [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number == b.number; }),
                 ports->end());
}

const char* LinkFolder() { return std::getenv("ZOLT_SERIAL_DIR"); }
}  // namespace

// Case does not matter, but the number must be plain: "com3" gives 3, while "COM0", "COM03" and
// "COM3:" give -1.
int SerialPortNumberFromName(const char* name) {
    if (name == nullptr || strncasecmp(name, "COM", 3) != 0) return -1;
    long long n = ParseDecimal(name + 3, false);
    return static_cast<int>(n);
}

int SerialPortNumberFromTty(const char* ttyName) {
    if (ttyName == nullptr) return -1;
    for (const TtyFamily& family : kFamilies) {
        size_t len = std::strlen(family.prefix);
        if (std::strncmp(ttyName, family.prefix, len) != 0) continue;
        long long k = ParseDecimal(ttyName + len, true);
        // ttyS0 becomes 1, ttyUSB0 101 and ttyACM2 203. ttyS100 is refused, since 101 already
        // belongs to ttyUSB0.
        if (k >= 0 && k < kFamilySize) return family.firstNumber + static_cast<int>(k);
    }
    return -1;
}

// The inverse of SerialPortNumberFromTty: 101 gives ttyUSB0. Numbers outside the blocks, such as 0
// or 301, give an empty string.
std::string SerialTtyFromPortNumber(int number) {
    for (const TtyFamily& family : kFamilies)
        if (number >= family.firstNumber && number < family.firstNumber + kFamilySize)
            return family.prefix + std::to_string(number - family.firstNumber);
    return std::string();
}

// Recognises a Bluetooth port by its tty name or by a whole component of its sysfs path. Comparing
// components rather than searching the text keeps a folder that merely contains the word from
// matching.
bool SerialIsBluetoothTty(const char* ttyName, const char* sysfsDevicePath) {
    if (ttyName != nullptr && std::strncmp(ttyName, "rfcomm", 6) == 0) return true;
    if (sysfsDevicePath == nullptr) return false;
    const char* p = sysfsDevicePath;
    while (*p != 0) {
        const char* end = std::strchr(p, '/');
        size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string part(p, len);
        if (part == "bluetooth") return true;
        // Matches adapter folders such as "hci0"; "hci" alone or "hci0x" does not count.
        if (part.size() > 3 && part.compare(0, 3, "hci") == 0 &&
            part.find_first_not_of("0123456789", 3) == std::string::npos)
            return true;
        p += len;
        if (*p == '/') ++p;
    }
    return false;
}

// Appends to ports, then sorts and thins the whole vector, so entries the caller had there take
// part and win over new ones with the same number.
bool ListSerialPortLinks(const char* folder, std::vector<SerialPortEntry>* ports) {
    std::vector<PortLink> links;
    if (folder == nullptr || !ScanLinks(folder, &links)) return false;
    for (const PortLink& link : links)
        if (!link.target.empty()) ports->push_back({link.number, link.target});
    SortByNumberOnce(ports);
    return true;
}

bool ListSerialPortTtys(const char* classFolder, const char* devFolder, std::vector<SerialPortEntry>* ports) {
    std::vector<std::string> names;
    if (!ReadFolder(classFolder, &names)) return false;
    for (const std::string& tty : names) {
        int number = SerialPortNumberFromTty(tty.c_str());
        if (number < 0) continue;
        // Virtual terminals and the like have no device behind them.
        std::string device = RealPath(std::string(classFolder) + "/" + tty + "/device");
        // RealPath gives an empty string when the device link does not resolve.
        if (device.empty()) continue;
        if (SerialIsBluetoothTty(tty.c_str(), device.c_str())) continue;
        std::string devPath = std::string(devFolder) + "/" + tty;
        // The 8250 driver registers ttyS ports that have no UART behind them.
        bool isTtyS = number < kFamilies[1].firstNumber;
        // Numbers below 101 are the ttyS block; the UART check is limited to them, so USB ports
        // are never opened for listing.
        if (isTtyS && !HasRealUart(classFolder, devPath, tty)) continue;
        ports->push_back({number, devPath});
    }
    SortByNumberOnce(ports);
    return true;
}

bool PlatformListSerialPorts(std::vector<SerialPortEntry>* ports) {
    if (const char* folder = LinkFolder()) return ListSerialPortLinks(folder, ports);
    return ListSerialPortTtys(kSysClassTty, kDevFolder, ports);
}

// An absolute path is returned as it is, without a check. An empty result means that the name is
// no COM name or, without a link folder, that its number lies outside the tty blocks.
std::string PlatformSerialPortPath(const char* name) {
    if (name == nullptr || name[0] == 0) return std::string();
    if (name[0] == '/') return name;
    int number = SerialPortNumberFromName(name);
    if (number < 0) return std::string();
    const char* folder = LinkFolder();
    if (folder == nullptr) {
        std::string tty = SerialTtyFromPortNumber(number);
        return tty.empty() ? tty : std::string(kDevFolder) + "/" + tty;
    }
    std::vector<PortLink> links;
    // The result can be ignored: an unreadable folder leaves links empty, and the path built at
    // the end is returned.
    ScanLinks(folder, &links);
    const PortLink* chosen = nullptr;
    for (const PortLink& link : links) {
        if (link.number != number) continue;
        // A working link wins over a dangling one of the same number, even if the dangling one
        // came first.
        if (!link.target.empty()) return link.target;
        if (chosen == nullptr) chosen = &link;
    }
    // A dangling link, or where the link would be: opening it fails with the system's reason.
    if (chosen != nullptr) return chosen->linkPath;
    return std::string(folder) + "/COM" + std::to_string(number);
}

// For a COM name, present means listed, so a Bluetooth tty or a ttyS without a UART counts as
// absent even if its device node exists. An absolute path only has to lead to a character device.
bool PlatformSerialPortPresent(const char* name) {
    if (name == nullptr || name[0] == 0) return false;
    if (name[0] == '/') return IsCharDevice(name);
    int number = SerialPortNumberFromName(name);
    if (number < 0) return false;
    std::vector<SerialPortEntry> ports;
    if (!PlatformListSerialPorts(&ports)) return false;
    for (const SerialPortEntry& port : ports)
        if (port.number == number) return true;
    return false;
}
