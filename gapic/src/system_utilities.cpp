// System utilities offered as foreign predicates, and the "gapic_mmap" type.
#include "gapic/system_utilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "gapic/bridge_predicates.h"
#include "gapic/predicate_table.h"

gapic_type GapicMmapType("gapic_mmap", nullptr, InitCreateCollectable<GapicMmapCollectable>,
                         gapic_type::QueueLater, PtrCreateCollectable<GapicMmapCollectable>);

namespace {

// Calls of gapic_show_progress/2 so far.
long progress_counter = 0;

bool local_now(std::tm *out) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

// True at p when a component of exactly `name` starts there.
bool component_at(const std::string &s, size_t p, const char *name, size_t length) {
    return s.compare(p, length, name) == 0 && (p == 0 || s[p - 1] == '/') &&
           (p + length == s.size() || s[p + length] == '/');
}

// The first ".." component at or after from, or npos.
size_t find_component(const std::string &s, const char *name, size_t length, size_t from = 0) {
    for (size_t p = s.find(name, from); p != std::string::npos; p = s.find(name, p + 1))
        if (component_at(s, p, name, length)) return p;
    return std::string::npos;
}

// The text that Parts stands for: "/" atoms as separators (never doubled), other atoms by name,
// integers in decimal. Parts must be a proper list (a partial or improper one fails with
// list_length's message, a cyclic one raises type_error(list, Parts)) of atoms and integers: any
// other element fails with a message naming its position.
bool path_text(const gapic::Call &call, std::string *text) {
    int n;
    if (!list_length(call.ref(1), &n)) return false;
    term_cell c = gapic_value(call.ref(1));
    for (int i = 1; i <= n; ++i, c = deref(list_pair(c)[1])) {
        const term_cell item = deref(list_pair(c)[0]);
        if (is_atom(item)) {
            const char *name = atom_cell_name(item);
            if (std::string(name) == "/") {
                if (text->empty() || text->back() != '/') *text += '/';
            } else {
                *text += name;
            }
        } else if (is_int(item)) {
            *text += std::to_string(int_value(item));
        } else {
            return call.bad_arg(1, "element " + std::to_string(i) + " is neither an atom nor an integer");
        }
    }
    return true;
}

bool bind_atom(long t, const std::string &text) { return gapic_unify(atom_cell(0, text.c_str()), gapic_ref(t)); }

}  // namespace

std::string gapic_date_text(const std::tm &t) {
    std::ostringstream os;
    os << t.tm_mon + 1 << '/' << t.tm_mday << '/' << t.tm_year + 1900 << ' ' << t.tm_hour << ':' << t.tm_min
       << ':' << t.tm_sec;
    return os.str();
}

int32_t gapic_time_seed(const std::tm &t) {
    const auto u = [](int v) { return static_cast<uint32_t>(v); };
    const uint32_t days = 365u * u(t.tm_year) + 31u * u(t.tm_mon) + u(t.tm_mday);
    const uint32_t value = days * 86400u + 3600u * u(t.tm_hour) + 60u * u(t.tm_min) + u(t.tm_sec);
    // The low 28 bits, sign-extended.
    const uint32_t low = value & 0x0FFFFFFFu;
    return (low & 0x08000000u) != 0 ? static_cast<int32_t>(low) - (1 << 28) : static_cast<int32_t>(low);
}

void gapic_normalise_path(std::string &s) {
    for (;;) {
        const size_t p = find_component(s, "..", 2);
        if (p == std::string::npos) break;
        size_t slashes = 0;
        for (size_t i = 0; i < p; ++i) slashes += s[i] == '/' ? 1 : 0;
        if (slashes < 2) break;  // ".." is the first or second component
        const size_t previous = s.rfind('/', p - 2) + 1;
        const size_t end = p + 2 < s.size() ? p + 3 : p + 2;
        s.erase(previous, end - previous);
    }
    for (size_t p = find_component(s, ".", 1); p != std::string::npos; p = find_component(s, ".", 1, p))
        s.erase(p, p + 1 < s.size() ? 2 : 1);
}

// ---- gapic_mmap --------------------------------------------------------------------------------

// Mapping files is not available, so the file is not even opened (opening a FIFO would block).
GapicMmap::GapicMmap(long term) {
    if (!is_atom(gapic_value(term)))
        throw GapicObjectCreationError("GapicMemMap::GapicMemMap: arg 1 should be an atom");
    throw GapicObjectCreationError("GapicMemMap::GapicMemMap: Map failed\n");
}

GapicMmap::~GapicMmap() {
    data = nullptr;
    length = 0;
    if (fd >= 0) close(fd);
}

void GapicMmap::Print(std::ostream &os) const {
    os << "GapicMmap(data=" << data << ",len=" << length << ",fd=" << fd << ")";
}

// ---- Predicates --------------------------------------------------------------------------------

namespace gapic_system {

using gapic::Call;
using gapic::Term;

namespace {

// An integer, or -1 for any other term (after gapic_get_int's message): a width or a period that
// is no integer neither cuts, pads nor skips.
bool int_or_minus_one(const char *, long t, int *out) {
    if (!gapic_get_int(t, out)) *out = -1;
    return true;
}

// Reads every argument as an integer (a message for each that is none), then fails: the
// predicates that are offered but do nothing.
bool read_integers_then_fail(Call &call) {
    int v;
    for (int i = 1; i <= call.row.arity; ++i) gapic_get_int(call.ref(i), &v);
    return false;
}

}  // namespace

constexpr gapic::ArgForm Mmap = gapic::handle<GapicMmap>(&GapicMmapType);
constexpr gapic::ArgForm LenientInt = gapic::read_by(int_or_minus_one);

namespace body {

bool gapic_get_date(Call &call) {
    std::tm now;
    return local_now(&now) && bind_atom(call.ref(1), gapic_date_text(now));
}

bool append_directory(Call &call) {
    std::string text;
    if (!path_text(call, &text)) return false;
    gapic_normalise_path(text);
    return bind_atom(call.ref(2), text);
}

// Succeeds when Dir is a directory, made now or before; one level only.
bool try_mkdir(Call &call) {
    term_cell a;
    if (!gapic_get_atom(call.ref(1), &a)) return false;
    const char *dir = atom_cell_name(a);
    if (mkdir(dir, 0777) == 0) return true;
    struct stat st;
    return errno == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// Every = 0 or -1 writes every time.
bool gapic_show_progress(Call &call) {
    const int n = call.integer(1);
    if (n == 0 || progress_counter % n == 0) {
        term_cell a;
        if (gapic_get_atom(call.ref(2), &a)) std::cout << atom_cell_name(a);
        std::cout.flush();
    }
    ++progress_counter;
    return true;
}

// A negative width neither cuts nor pads.
bool gapic_print_tab(Call &call) {
    const int width = call.integer(1);
    std::ostringstream os;
    print_term(os, call.ref(2));
    std::string text = os.str();
    if (width >= 0 && text.size() > static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
    std::cout << text;
    // The padding is written in pieces: a wide field needs no buffer of its width.
    static const std::string blanks(256, ' ');
    for (size_t left = width >= 0 ? static_cast<size_t>(width) - text.size() : 0; left > 0;) {
        const size_t n = std::min(left, blanks.size());
        std::cout.write(blanks.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    std::cout.flush();
    return true;
}

bool gapic_get_memusage(Call &call) { return gapic_bind_int(call.ref(1), the_gapic_heap.BytesUsed()); }

bool gapic_get_pid(Call &call) { return gapic_bind_int(call.ref(1), getpid()); }

bool gapic_get_random_time(Call &call) {
    std::tm now;
    return local_now(&now) && gapic_bind_int(call.ref(1), gapic_time_seed(now));
}

// A normal exit: pending output is flushed and the process ends with status 0.
bool gapic_system_exit(Call &) {
    std::cout.flush();
    std::exit(0);
}

constexpr gapic::Body concat_atom_array = read_integers_then_fail;
constexpr gapic::Body acc_concat_atom_array = read_integers_then_fail;

bool gapic_mmap_get_length(Call &call) { return gapic_bind_int(call.ref(2), call.as<GapicMmap>(1)->length); }

}  // namespace body

GAPIC_PREDICATE_TABLE(GAPIC_SERVICE_PREDICATES)

}  // namespace gapic_system
