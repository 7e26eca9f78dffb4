#include "records/failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tac {

int16_t FailureCodeFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
    case ENXIO:
    case ENODEV:
      return kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    case EBADF:
      return kBadFileNameOrNumber;
    case ENOMEM:
      return kOutOfMemory;
    case EOVERFLOW:
    case ERANGE:
      return kOverflow;
    default:
      return kPathFileAccessError;
  }
}

int16_t CurrentFailureCode() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure.code();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kIllegalFunctionCall;
  }
}

void ThrowErrno(const std::string& what, const std::string& path) {
  int error = errno;
  int16_t code = FailureCodeFromErrno(error);
  if (error == ENOENT) {
    // A missing directory on the way is "path not found", not "file not found".
    size_t slash = path.find_last_of('/');
    struct stat st;
    std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) code = kPathNotFound;
  }
  throw Failure(code, what + " " + path + ": " + std::strerror(error));
}

}  // namespace tac
