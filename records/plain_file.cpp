#include "records/plain_file.h"

#include <sys/stat.h>

#include "records/failure.h"

namespace tac {

void RequirePlainFile(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) ThrowErrno("cannot examine", path);
  if (S_ISDIR(st.st_mode)) throw Failure(kPathFileAccessError, "is a directory: " + path);
  if (!S_ISREG(st.st_mode)) throw Failure(kBadFileName, "not a plain file: " + path);
}

}  // namespace tac
