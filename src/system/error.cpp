/*
 * Builds the debug text that an Error carries, in one form for errno values and another for the
 * program's own failures. Both pass their message through quoted(), so control characters in it
 * cannot break up a report line; kind names are inserted as they are.
 */
#include "system/error.h"

#include <cerrno>
#include <system_error>

namespace velmark {

// The returned view refers to a string literal, so it stays valid for the whole run. Several codes
// can share a name, as EACCES and EPERM do, so the name alone does not give back the code.
std::string_view error_kind_name(int code) {
  switch (code) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EEXIST:
      return "AlreadyExists";
    case EISDIR:
      return "IsADirectory";
    case ENOTDIR:
      return "NotADirectory";
    case ENOTEMPTY:
      return "DirectoryNotEmpty";
    case EFBIG:
      return "FileTooLarge";
    case ENOSPC:
    case EDQUOT:
      return "StorageFull";
    case EROFS:
      return "ReadOnlyFilesystem";
    case ELOOP:
      return "FilesystemLoop";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case EXDEV:
      return "CrossesDevices";
    case EBUSY:
      return "ResourceBusy";
    case ETXTBSY:
      return "ExecutableFileBusy";
    case EMLINK:
      return "TooManyLinks";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    // On Linux EWOULDBLOCK has the same value, so it is covered here and a label of its own would
    // not compile.
    case EAGAIN:
      return "WouldBlock";
    case ENOMEM:
      return "OutOfMemory";
    case ENOSYS:
    case ENOTSUP:
      return "Unsupported";
    case EPIPE:
      return "BrokenPipe";
    case ETIMEDOUT:
      return "TimedOut";
    case ESTALE:
      return "StaleNetworkFileHandle";
    case EIO:
      return "InputOutput";
    default:
      return "Uncategorized";
  }
}

namespace {

// Quotes a message the way the debug form shows texts: in double quotes, with
// quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed. Without the cast, bytes from 0x80 up could be negative, pass the
    // test for control characters and index HEX out of range; with it, UTF-8 text is copied
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      // High digit first: the escape byte 0x1B is written as \x1b.
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

Error os_error(int code) {
  return Error{"Os { code: " + std::to_string(code) + ", kind: " + std::string(error_kind_name(code)) +
               ", message: " + quoted(std::system_category().message(code)) + " }"};
}

Error custom_error(std::string_view kind, std::string_view message) {
  return Error{"Error { kind: " + std::string(kind) + ", message: " + quoted(message) + " }"};
}

}  // namespace velmark
