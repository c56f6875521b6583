// A host program built against an installed copy of the libraries.
#include <ZOLT_Common.h>
#ifdef ZOLT_HAVE_DATAPROCESS
#include <ZOLT_DataProcess.h>
#endif
#include <cstdio>
#include <cstring>

static int gLines = 0;
static void CountLine(void*, int, const char*, int) { ++gLines; }

int main() {
  CBaseStringA text;
  text.Format("%d-%s", 42, "ok");
  DbgOutputSetDisplayType(2);
  DbgOutputAddCallback(CountLine, nullptr);
  DbgOutputA(DBG_LEVEL_INFO, "consumer %s\r\n", text.GetString());
  DbgOutputDelAllCallback();
  if (std::strcmp(text.GetString(), "42-ok") != 0 || gLines != 1) {
    std::printf("consumer: unexpected result\n");
    return 1;
  }
  std::printf("consumer: ok\n");
  return 0;
}
