// The kernel's termios2 clashes with <termios.h>, which openpty needs: it has its own file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "SerialTestPeer.h"

bool ReadLineSettings(int fd, LineSettings* settings) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    *settings = {t.c_ispeed, t.c_ospeed, t.c_cflag, t.c_iflag, t.c_oflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]};
    return true;
}

LineFlags KernelLineFlags() {
    return {CSIZE, CS8,   PARENB, CSTOPB, CRTSCTS, CREAD, CLOCAL, CBAUD, BOTHER, IXON, IXOFF,
            IXANY, ICRNL, INLCR,  IGNCR,  ISTRIP,  ICANON, ECHO,  ISIG,  IEXTEN, OPOST};
}
