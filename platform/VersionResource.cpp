// The file version of our executables. It lives in an ELF section of its own so that
// GetFileVersionText can read it from any of our binaries without running them.
#ifndef TAVLO_FILE_VERSION
#error "TAVLO_FILE_VERSION must be defined by the build"
#endif

__attribute__((used, section(".tavlo_version"))) extern const char kTavloFileVersion[] = TAVLO_FILE_VERSION;
