#pragma once
// Export macro of the test tool: the program exports its image helpers as plain C names for
// other programs (it links with ENABLE_EXPORTS); the tool's library builds with hidden symbols.
#ifdef __cplusplus
#define ZOLT_STTOOL_API extern "C" __attribute__((visibility("default")))
#else
#define ZOLT_STTOOL_API __attribute__((visibility("default")))
#endif
