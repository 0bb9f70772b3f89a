/* Reads an image's version resource as Windows does, for the test of the
 * zip: prints each value Explorer's Properties shows, one a line, NAME=VALUE.
 *   version_info IMAGE */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(void) {
  int argc = 0;
  /* The arguments are taken as UTF-16, so a path outside the ANSI code page reaches the version
     calls unchanged. The program's own name counts, so one IMAGE gives argc 2. */
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == NULL || argc != 2) return 2;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  void *info = size == 0 ? NULL : malloc(size);
  if (info == NULL || !GetFileVersionInfoW(argv[1], 0, size, info)) {
    fprintf(stderr, "no version resource: error %lu\n", GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT length = 0;
  /* The root block holds the numeric versions. The pointer returned lies inside info, which must
     outlive it. */
  if (!VerQueryValueW(info, L"\\", (void **)&fixed, &length) || length < sizeof *fixed) return 1;
  /* Each DWORD packs two 16-bit parts, high half first: 0x00010002 prints as 1.2. */
  printf("fixed=%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xffff,
         fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xffff);
  static const wchar_t *const names[] = {L"FileVersion", L"ProductName", L"ProductVersion",
                                         L"LegalCopyright", L"OriginalFilename",
                                         L"FileDescription"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    wchar_t path[96];
    swprintf(path, 96, L"\\StringFileInfo\\040904B0\\%ls", names[i]);
    wchar_t *value = NULL;
    /* A missing string is not a failure: it prints as NAME=(none) and the exit code stays 0. */
    if (!VerQueryValueW(info, path, (void **)&value, &length)) value = L"(none)";
    printf("%ls=%ls\n", names[i], value);
  }
  free(info);
  return 0;
}
