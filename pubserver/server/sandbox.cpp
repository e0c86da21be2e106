#include "pubserver/server/sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/format.h"
#include "common/sanitizers.h"
#include "pubserver/server/capabilities.h"

namespace pubserver {

namespace {

// A deny-list, not an allow-list: fontconfig, FreeType, cairo, Pango, GLib, gdk-pixbuf's
// loaders, libwmf and the sanitizers' runtimes make calls that differ between versions and
// code paths, and a call missing from an allow-list would turn a rare document into a killed
// server. What is listed here is what rendering never does and what an attacker needs to
// reach beyond the process.
constexpr const char* denied_calls[] = {
    // running programs
    "execve", "execveat",
    // reading or driving other processes, or taking their descriptors
    "process_vm_readv", "process_vm_writev", "pidfd_getfd", "kcmp",
    // mounting, and leaving or entering namespaces
    "mount", "umount", "umount2", "pivot_root", "chroot", "fsopen", "fsconfig", "fsmount", "fspick",
    "move_mount", "open_tree", "mount_setattr", "unshare", "setns",
    // credentials
    "setuid", "setgid", "setreuid", "setregid", "setresuid", "setresgid", "setfsuid", "setfsgid",
    "setgroups", "capset",
    // the kernel's own administration
    "init_module", "finit_module", "delete_module", "kexec_load", "kexec_file_load", "reboot",
    "bpf", "perf_event_open", "keyctl", "add_key", "request_key", "swapon", "swapoff", "acct",
    "quotactl", "quotactl_fd", "syslog", "vhangup", "iopl", "ioperm", "settimeofday",
    "clock_settime", "clock_adjtime", "adjtimex", "sethostname", "setdomainname",
    "lookup_dcookie", "nfsservctl", "fanotify_init", "open_by_handle_at", "userfaultfd",
    // a second way into the kernel that no filter sees into
    "io_uring_setup", "io_uring_enter", "io_uring_register",
};

// Namespace flags, which clone would otherwise take where unshare is refused.
constexpr std::uint64_t new_namespace_flags[] = {
    CLONE_NEWNS, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER, CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP,
};

// Landlock's rights, by the ABI version that brought them (linux/landlock.h of the build
// machine may be older than the kernel the server runs on).
constexpr std::uint64_t fs_execute = 1ull << 0;
constexpr std::uint64_t fs_write_file = 1ull << 1;
constexpr std::uint64_t fs_read_file = 1ull << 2;
constexpr std::uint64_t fs_read_dir = 1ull << 3;
constexpr std::uint64_t fs_remove_dir = 1ull << 4;
constexpr std::uint64_t fs_remove_file = 1ull << 5;
constexpr std::uint64_t fs_make_char = 1ull << 6;
constexpr std::uint64_t fs_make_dir = 1ull << 7;
constexpr std::uint64_t fs_make_reg = 1ull << 8;
constexpr std::uint64_t fs_make_sock = 1ull << 9;
constexpr std::uint64_t fs_make_fifo = 1ull << 10;
constexpr std::uint64_t fs_make_block = 1ull << 11;
constexpr std::uint64_t fs_make_sym = 1ull << 12;
constexpr std::uint64_t fs_refer = 1ull << 13;  // ABI 2
constexpr std::uint64_t fs_truncate = 1ull << 14;  // ABI 3
constexpr std::uint64_t net_bind_tcp = 1ull << 0;     // ABI 4
constexpr std::uint64_t net_connect_tcp = 1ull << 1;  // ABI 4
constexpr std::uint64_t scope_abstract_unix_socket = 1ull << 0;  // ABI 6
constexpr std::uint64_t scope_signal = 1ull << 1;                // ABI 6
constexpr unsigned create_ruleset_version = 1u << 0;
constexpr int rule_path_beneath = 1;

// What a folder grants beneath it. A PDF is made, written (truncated when opened for
// writing) and renamed or removed, always a file: the client makes the folders.
constexpr std::uint64_t read_rights = fs_read_file | fs_read_dir;
constexpr std::uint64_t write_rights = fs_write_file | fs_remove_file | fs_make_reg | fs_truncate;
// The rights a rule on a file rather than a folder may carry.
constexpr std::uint64_t file_rights = fs_execute | fs_write_file | fs_read_file | fs_truncate;

// The kernel's struct landlock_ruleset_attr as of ABI 6; older kernels read a prefix of it.
struct LandlockRuleset {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;
  std::uint64_t scoped = 0;
};

// The kernel's struct landlock_path_beneath_attr, packed as the kernel declares it.
struct __attribute__((packed)) LandlockPathBeneath {
  std::uint64_t allowed_access = 0;
  std::int32_t parent_fd = -1;
};

std::string reason(int error) { return std::strerror(error); }

// Owns a descriptor and closes it once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Grants `rights` beneath `path` (on it, for a file). A name that cannot be opened holds
// nothing to grant and is passed over: fontconfig lists folders that need not exist.
void grant(const Descriptor& ruleset, const std::string& path, std::uint64_t rights) {
  const Descriptor beneath(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (beneath.get() < 0) return;
  struct stat info;
  if (::fstat(beneath.get(), &info) != 0) return;
  LandlockPathBeneath rule;
  rule.allowed_access = S_ISDIR(info.st_mode) ? rights : rights & file_rights;
  rule.parent_fd = beneath.get();
  if (rule.allowed_access != 0) ::syscall(SYS_landlock_add_rule, ruleset.get(), rule_path_beneath, &rule, 0u);
}

// Owns a libseccomp filter context.
class SeccompFilter {
 public:
  explicit SeccompFilter(std::uint32_t default_action) : context_(seccomp_init(default_action)) {}
  ~SeccompFilter() {
    if (context_ != nullptr) seccomp_release(context_);
  }
  SeccompFilter(const SeccompFilter&) = delete;
  SeccompFilter& operator=(const SeccompFilter&) = delete;
  scmp_filter_ctx get() const { return context_; }

 private:
  scmp_filter_ctx context_;
};

tarvoke::Expected<tarvoke::Ok, std::string> add_rule(const SeccompFilter& filter, std::uint32_t action,
                                                     const char* name, unsigned count = 0,
                                                     const scmp_arg_cmp* comparisons = nullptr) {
  const int call = seccomp_syscall_resolve_name(name);
  // A call this architecture does not have cannot be made either.
  if (call == __NR_SCMP_ERROR) return tarvoke::Ok{};
  const int added = seccomp_rule_add_array(filter.get(), action, call, count, comparisons);
  if (added != 0) {
    return tarvoke::unexpected(tarvoke::format("the system-call filter refused a rule for {}: {}", name,
                                               reason(-added)));
  }
  return tarvoke::Ok{};
}

// A set-user-ID or set-group-ID file the server made (its own, which changing a mode needs no
// capability for) would run with the server's user's rights for whoever runs it; the server
// run as root would leave a root shell behind. Each call that sets a mode, by the argument
// that holds it: any mode with either bit is refused, and each opening call only when it makes
// a file.
tarvoke::Expected<tarvoke::Ok, std::string> refuse_set_id_modes(const SeccompFilter& filter) {
  const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  struct ModeArgument {
    const char* call;
    unsigned mode;      // the argument that holds the mode
    int flags = -1;     // the argument that holds the opening flags, for calls that open
  };
  constexpr ModeArgument calls[] = {
      {"chmod", 1}, {"fchmod", 1}, {"fchmodat", 2}, {"fchmodat2", 2}, {"mknod", 1}, {"mknodat", 2},
      {"creat", 1}, {"open", 2, 1}, {"openat", 3, 2},
  };
  for (const ModeArgument& call : calls) {
    for (const std::uint64_t bit : {std::uint64_t{S_ISUID}, std::uint64_t{S_ISGID}}) {
      const scmp_arg_cmp mode{call.mode, SCMP_CMP_MASKED_EQ, bit, bit};
      if (call.flags < 0) {
        if (auto added = add_rule(filter, refuse, call.call, 1, &mode); !added) return added;
        continue;
      }
      // O_TMPFILE holds O_DIRECTORY's bit: its own other bit tells it.
      for (const std::uint64_t making : {std::uint64_t{O_CREAT}, std::uint64_t{O_TMPFILE & ~O_DIRECTORY}}) {
        const scmp_arg_cmp both[] = {mode, {static_cast<unsigned>(call.flags), SCMP_CMP_MASKED_EQ, making, making}};
        if (auto added = add_rule(filter, refuse, call.call, 2, both); !added) return added;
      }
    }
  }
  // openat2 takes its flags and mode in memory a filter cannot read: "not implemented" sends
  // a caller back to openat, which is checked above.
  return add_rule(filter, SCMP_ACT_ERRNO(ENOSYS), "openat2");
}

tarvoke::Expected<tarvoke::Ok, std::string> load_system_call_filter() {
  SeccompFilter filter(SCMP_ACT_ALLOW);
  if (filter.get() == nullptr) return tarvoke::unexpected(std::string("the system-call filter could not be made"));
  // Every thread, the sanitizers' and the libraries' included, not only the calling one.
  if (const int set = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1); set != 0) {
    return tarvoke::unexpected(tarvoke::format("the system-call filter cannot cover every thread: {}", reason(-set)));
  }
  const std::uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  for (const char* name : denied_calls) {
    if (auto added = add_rule(filter, refuse, name); !added) return added;
  }
#ifndef TARVOKE_ADDRESS_SANITIZER
  if (auto added = add_rule(filter, refuse, "ptrace"); !added) return added;
#else
  // LeakSanitizer stops the process's threads with ptrace to look for leaks at exit. Landlock
  // still keeps the server from tracing any process outside its own confinement.
#endif
  // Nothing in the server opens a socket: its conversation comes over a socket pair made by
  // its client, and fontconfig, Pango and GLib reach no daemon while rendering. A local
  // socket could reach any daemon the user can (a container engine's, a session bus).
  if (auto added = add_rule(filter, refuse, "socket"); !added) return added;
  if (auto added = refuse_set_id_modes(filter); !added) return added;
  for (const std::uint64_t flag : new_namespace_flags) {
    const scmp_arg_cmp has_flag = SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag);
    if (auto added = add_rule(filter, refuse, "clone", 1, &has_flag); !added) return added;
  }
  // clone3 takes its flags in memory a filter cannot read: "not implemented" sends the C
  // library back to clone, whose flags are checked above.
  if (auto added = add_rule(filter, SCMP_ACT_ERRNO(ENOSYS), "clone3"); !added) return added;

  if (const int loaded = seccomp_load(filter.get()); loaded != 0) {
    return tarvoke::unexpected(tarvoke::format("the system-call filter could not be loaded: {}", reason(-loaded)));
  }
  return tarvoke::Ok{};
}

// Landlock where the kernel has it; 0 when it has none or refuses it (a container may), as the
// system-call filter is then still in force.
int apply_landlock(const std::optional<FileAccess>& files) {
  const int abi = landlock_abi_version();
  if (abi < 1) return 0;
  LandlockRuleset ruleset;
  ruleset.handled_access_fs =
      fs_execute | fs_remove_dir | fs_make_char | fs_make_sock | fs_make_fifo | fs_make_block | fs_make_sym;
  // Handled rights that no rule grants are refused everywhere; with the folders known, reads
  // and writes of files are handled too, and granted beneath those folders only.
  if (files) ruleset.handled_access_fs |= read_rights | (write_rights & ~fs_truncate) | fs_make_dir;
  std::size_t size = sizeof ruleset.handled_access_fs;
  if (abi >= 2) ruleset.handled_access_fs |= fs_refer;
  if (abi >= 3 && files) ruleset.handled_access_fs |= fs_truncate;
  if (abi >= 4) {
    ruleset.handled_access_net = net_bind_tcp | net_connect_tcp;
    size += sizeof ruleset.handled_access_net;
  }
  if (abi >= 6) {
    ruleset.scoped = scope_abstract_unix_socket | scope_signal;
    size += sizeof ruleset.scoped;
  }
  const Descriptor fd(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &ruleset, size, 0u)));
  if (fd.get() < 0) return 0;
  if (files) {
    // A right the kernel does not handle cannot be granted either.
    const std::uint64_t handled = ruleset.handled_access_fs;
    for (const std::string& folder : files->read) grant(fd, folder, read_rights & handled);
    for (const std::string& folder : files->write) grant(fd, folder, write_rights & handled);
    for (const std::string& path : files->read_write) grant(fd, path, (read_rights | write_rights) & handled);
  }
  const long restricted = ::syscall(SYS_landlock_restrict_self, fd.get(), 0u);
  return restricted == 0 ? abi : 0;
}

}  // namespace

int landlock_abi_version() {
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, create_ruleset_version);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

tarvoke::Expected<Confinement, std::string> confine_process(const std::optional<FileAccess>& files) {
  if (auto dropped = drop_capabilities(); !dropped) return tarvoke::unexpected(std::move(dropped.error()));
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return tarvoke::unexpected(tarvoke::format("cannot give up gaining privileges: {}", reason(errno)));
  }
  Confinement confinement;
  // Landlock is taken where the kernel offers it; the filter below is required.
  confinement.landlock_abi = apply_landlock(files);
  if (auto loaded = load_system_call_filter(); !loaded) return tarvoke::unexpected(std::move(loaded.error()));
  return confinement;
}

}  // namespace pubserver
