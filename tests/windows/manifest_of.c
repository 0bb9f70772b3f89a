/* Prints an image's application manifest as Windows's loader finds it, the
 * resource CREATEPROCESS_MANIFEST_RESOURCE_ID of type RT_MANIFEST, for the
 * test of the zip.
 *   manifest_of IMAGE */
#include <stdio.h>
#include <windows.h>

int main(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == NULL || argc != 2) return 2;
  HMODULE image =
      LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  HRSRC found = image == NULL
                    ? NULL
                    : FindResourceW(image, MAKEINTRESOURCEW(CREATEPROCESS_MANIFEST_RESOURCE_ID),
                                    MAKEINTRESOURCEW(24)); /* RT_MANIFEST */
  HGLOBAL loaded = found == NULL ? NULL : LoadResource(image, found);
  if (loaded == NULL) {
    fprintf(stderr, "no manifest: error %lu\n", GetLastError());
    return 1;
  }
  fwrite(LockResource(loaded), 1, SizeofResource(image, found), stdout);
  return 0;
}
