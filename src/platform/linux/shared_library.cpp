#include "platform/shared_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "platform/os_error.h"

namespace calverond::platform {

namespace {

// A shared library holds at least an ELF header, and none that we load comes
// near a gigabyte.
constexpr off_t kMinLibraryBytes = 64;
constexpr off_t kMaxLibraryBytes = off_t{1} << 30;

// The folders the loader searches, in its order, for a bare name the
// executable asks for: LD_LIBRARY_PATH, the run path with $ORIGIN expanded,
// then the system's folders.
std::vector<std::string> search_folders() {
  std::vector<std::string> folders;
  void* self = ::dlopen(nullptr, RTLD_NOW);
  if (self == nullptr) return folders;
  Dl_serinfo size{};
  if (::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    if (::dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 && ::dlinfo(self, RTLD_DI_SERINFO, info) == 0)
      for (unsigned i = 0; i < info->dls_cnt; ++i)
        if (info->dls_serpath[i].dls_name && *info->dls_serpath[i].dls_name)
          folders.emplace_back(info->dls_serpath[i].dls_name);
  }
  ::dlclose(self);
  return folders;
}

// Whether every segment an ELF file asks to be loaded lies within its
// `size` bytes. Anything that is not a 64-bit ELF file is left to the
// loader, which refuses it with its own text.
bool loaded_parts_fit(int fd, off_t size) {
  ElfW(Ehdr) header{};
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return true;
  if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 || header.e_ident[EI_MAG2] != ELFMAG2 ||
      header.e_ident[EI_MAG3] != ELFMAG3 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return true;
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return false;
  const auto table_end = static_cast<unsigned long long>(header.e_phoff) +
                         static_cast<unsigned long long>(header.e_phnum) * sizeof(ElfW(Phdr));
  if (table_end > static_cast<unsigned long long>(size)) return false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) part{};
    const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof(ElfW(Phdr)));
    if (::pread(fd, &part, sizeof part, at) != static_cast<ssize_t>(sizeof part)) return false;
    if (part.p_type == PT_LOAD &&
        static_cast<unsigned long long>(part.p_offset) + part.p_filesz > static_cast<unsigned long long>(size))
      return false;
  }
  return true;
}

// Whether a library stands at `path` (false: nothing there). The loader
// opens a candidate with a plain blocking open() while holding its lock, so
// a FIFO there would stop it until a writer came, and with it every thread
// being started. A candidate is therefore opened here first, without waiting
// and without following a link, and must be a regular file of a library's
// size; anything else fails the load instead of reaching the loader.
Result<bool> check_candidate(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return false;
    if (err == ELOOP) return fail(path + ": a link, not a library file");
    return fail(path + ": " + os_error_text(err));
  }
  struct stat st {};
  const int rc = ::fstat(fd, &st);
  const int err = errno;
  if (rc != 0 || !S_ISREG(st.st_mode) || st.st_size < kMinLibraryBytes || st.st_size > kMaxLibraryBytes) {
    ::close(fd);
    if (rc != 0) return fail(path + ": " + os_error_text(err));
    if (!S_ISREG(st.st_mode)) return fail(path + ": not a regular file");
    return fail(path + ": not the size of a library (" + std::to_string(st.st_size) + " bytes)");
  }
  const bool whole = loaded_parts_fit(fd, st.st_size);
  ::close(fd);
  // The loader maps the segments its headers name; one reaching past the end
  // of a cut-off file faults the process on first touch instead of failing.
  if (!whole) return fail(path + ": not a whole library (its segments run past the end of the file)");
  return true;
}

// The file the loader would map for `file`, checked.
Result<std::string> find_library(const std::string& file) {
  if (file.find('/') != std::string::npos) {
    auto there = check_candidate(file);
    if (!there) return there.error();
    if (!*there) return fail(file + ": cannot open shared object file: " + os_error_text(ENOENT));
    return file;
  }
  for (const std::string& folder : search_folders()) {
    const std::string path = folder + "/" + file;
    auto there = check_candidate(path);
    if (!there) return there.error();
    if (*there) return path;
  }
  return fail(file + ": cannot open shared object file: " + os_error_text(ENOENT));
}

}  // namespace

Result<void*> load_library_symbol(const std::string& file, const std::string& symbol) {
  // The loader is handed the checked file's path, never the bare name, so
  // it opens nothing that was not checked. (A file swapped in between needs
  // write access to the executable's own folder.)
  auto path = find_library(file);
  if (!path) return path.error();
  // Loading the same file again only takes another reference; the handle is
  // never closed, since the symbols stay in use until the process ends.
  void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return fail(why ? why : "cannot load " + file);
  }
  ::dlerror();
  void* address = ::dlsym(handle, symbol.c_str());
  if (address == nullptr) {
    const char* why = ::dlerror();
    return fail(why ? why : symbol + " not found in " + file);
  }
  return address;
}

std::string shared_library_file_name(std::string_view name, int major) {
  return "lib" + std::string(name) + ".so." + std::to_string(major);
}

}  // namespace calverond::platform
