/*
 * Drives the stream builtins through their C entry points against real files in the fixture's
 * directory, and checks both their results and what they print. The helpers cover the common
 * steps: create writes a file, open calls b_dollar_open_3 and hands back the slot number, and
 * stdout_of and stderr_of capture what a body prints. The tests read and set machine state such as
 * m->current_input, m->current_output and m->slots directly. They rely on slot 0 being output,
 * slot 1 standard error and slot 2 user input, with file slots starting at 3.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "code/code_zone.h"
#include "services/stream_builtins.h"
#include "file_fixture.h"

namespace {

class stream_builtins_test : public file_text_test {
protected:
    // The temporary ofstream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before any builtin opens it.
    void create(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
    }

    // Returns the slot number bound to the stream argument, or -1 when b_dollar_open_3 fails;
    // callers test for -1 to spot a refused open or a full table, as the loop in the full-table
    // test does.
    int open(const std::string& name, int mode) {
        const term_cell stream = var();
        if (!call(b_dollar_open_3, {file(name), make_int(mode), stream})) return -1;
        return int_value(deref(stream));
    }

    term_cell term(const char* text) { return read_text(text); }

    // Output written on standard output while `body` runs.
    template <typename F>
    std::string stdout_of(F body) {
        // Uses gtest's internal capture, so a body must not start another capture of the same
        // stream; stdout_of may wrap stderr_of because they capture different streams.
        testing::internal::CaptureStdout();
        body();
        return testing::internal::GetCapturedStdout();
    }
    template <typename F>
    std::string stderr_of(F body) {
        testing::internal::CaptureStderr();
        body();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(stream_builtins_test, WriteThenReadAFile) {
    // The test writes through this stream, and the slot it gets must lie above the three standard
    // slots.
    const int out = open("t.pl", 2);
    ASSERT_GE(out, 3);
    // With 1 as the third argument the atom keeps its quotes, "c" is written as its code list
    // [99], and - 1 becomes -1.
    EXPECT_TRUE(call(b_dollar_write_3, {make_int(out), term("f('A b', \"c\", - 1)."), make_int(1)}));
    // Redirecting current output makes put/1 and write/1 write to the new slot.
    m->current_output = out;
    EXPECT_TRUE(call(b_put_1, {make_int('.')}));
    // write/1 prints the atom '\n' without quotes, which gives the newline between the two
    // clauses.
    EXPECT_TRUE(call(b_write_1, {term("'\\n'.")}));
    EXPECT_TRUE(call(b_write_1, {term("g(x).")}));
    EXPECT_TRUE(call(b_put_1, {make_int('.')}));
    // Closing the stream that is the current output puts current_output back to slot 0.
    EXPECT_TRUE(call(b_dollar_close_1, {make_int(out)}));
    EXPECT_EQ(m->current_output, 0);
    EXPECT_EQ(contents("t.pl"), "f('A b',[99],-1).\ng(x).");

    const int in = open("t.pl", 1);
    const term_cell first = var(), second = var(), third = var(), position = var();
    EXPECT_TRUE(call(b_dollar_read_2, {make_int(in), first}));
    EXPECT_EQ(written(first), "f('A b',[99],-1)");
    // The first clause is 17 characters and its newline is consumed with it, so the position after
    // reading it is 18.
    EXPECT_TRUE(call(b_io_misc_3, {make_int(1), make_int(in), position}));
    EXPECT_EQ(deref(position), make_int(18));
    // Op 7 with an unbound third argument must succeed without changing where the next read
    // starts.
    EXPECT_TRUE(call(b_io_misc_3, {make_int(7), make_int(in), var()}));
    EXPECT_TRUE(call(b_dollar_read_2, {make_int(in), second}));
    EXPECT_EQ(written(second), "g(x)");
    // A read past the last clause binds end_of_file rather than failing.
    EXPECT_TRUE(call(b_dollar_read_2, {make_int(in), third}));
    EXPECT_EQ(deref(third), atom("end_of_file"));
}

TEST_F(stream_builtins_test, ATextSlotReadsItsTextQuietlyAndEnds) {
    // Mode 14 opens a stream on an atom's name: a syntax error in it prints nothing, and the
    // text ends where the atom does (no descriptor is read, none is closed).
    auto open_text = [&](const char* text) {
        const term_cell stream = var();
        EXPECT_TRUE(call(b_dollar_open_3, {atom(text), make_int(14), stream}));
        return deref(stream);
    };
    // The text ends inside g(, so the second read hits a syntax error and the third reaches the
    // end of the atom.
    const term_cell good = open_text("f([1], 'a b'). g("), first = var(), second = var(), third = var();
    EXPECT_TRUE(call(b_dollar_read_2, {good, first}));
    EXPECT_EQ(written(first), "f([1],'a b')");
    // The syntax error fails the read but prints nothing.
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_dollar_read_2, {good, second})); }), "");
    EXPECT_TRUE(call(b_dollar_read_2, {good, third}));
    EXPECT_EQ(deref(third), atom("end_of_file"));
    // Closing a text stream prints nothing on standard error either.
    EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(call(b_dollar_close_1, {good})); }), "");
    // An unterminated quoted atom also fails without printing.
    const term_cell quote = open_text("'abc"), rest = var();
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_dollar_read_2, {quote, rest})); }), "");
    EXPECT_TRUE(call(b_dollar_close_1, {quote}));
}

TEST_F(stream_builtins_test, OutputKeepsItsOrderAndReachesTheFileAtExit) {
    const term_cell target = file("order.txt");
    // EXPECT_EXIT runs the block in a child process. The child never flushes or closes the stream,
    // so what reaches order.txt is written during std::exit, and it must keep the order of the
    // put/1 and write/1 calls.
    EXPECT_EXIT(
        {
            call(b_tell_1, {target});
            call(b_put_1, {make_int('a')});
            call(b_write_1, {atom("b")});
            call(b_put_1, {make_int('c')});
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The parent checks the file after the child has exited.
    EXPECT_EQ(contents("order.txt"), "abc");
}

TEST_F(stream_builtins_test, SeeAndTell) {
    create("in.pl", "hello. world.");
    const term_cell name = file("in.pl");
    EXPECT_TRUE(call(b_see_1, {name}));
    // see/1 makes the new file slot the current input.
    const int slot = m->current_input;
    EXPECT_GE(slot, 3);
    const term_cell x = var(), seeing = var();
    EXPECT_TRUE(call(b_read_1, {x}));
    EXPECT_EQ(deref(x), atom("hello"));
    // seeing/1 gives back the file name term, not the slot number.
    EXPECT_TRUE(call(b_seeing_1, {seeing}));
    EXPECT_EQ(deref(seeing), name);
    // Switching to user selects slot 2, and the file slot stays open.
    EXPECT_TRUE(call(b_see_1, {atom("user")}));
    EXPECT_EQ(m->current_input, 2);
    // seen/0 acts on user input here, so the file's slot is still an open input descriptor
    // afterwards.
    EXPECT_TRUE(call(b_seen_0, {}));
    EXPECT_EQ(m->slots[slot].kind, STREAM_INPUT_FD);
    // Seeing the same name again goes back to that slot, and reading carries on after hello.
    EXPECT_TRUE(call(b_see_1, {name}));
    EXPECT_EQ(m->current_input, slot);
    const term_cell y = var();
    EXPECT_TRUE(call(b_read_1, {y}));
    EXPECT_EQ(deref(y), atom("world"));
    EXPECT_TRUE(call(b_seen_0, {}));
    // This time seen/0 closes the file and frees its slot.
    EXPECT_EQ(m->slots[slot].kind, STREAM_FREE);

    const term_cell out = file("out.txt");
    EXPECT_TRUE(call(b_tell_1, {out}));
    const term_cell telling = var();
    EXPECT_TRUE(call(b_telling_1, {telling}));
    EXPECT_EQ(deref(telling), out);
    EXPECT_TRUE(call(b_write_1, {term("a+b.")}));
    // write/1 output is buffered: only after flush/0 does the file hold a+b.
    EXPECT_TRUE(call(b_flush_0, {}));
    EXPECT_EQ(contents("out.txt"), "a+b");
    EXPECT_TRUE(call(b_told_0, {}));
    EXPECT_EQ(m->current_output, 0);
}

// A full table: see/1 raises (-1) and tell/1 fails into its error, both with nothing written,
// the shortage noted for the error; a slot freed makes both work again.
TEST_F(stream_builtins_test, SeeAndTellOnAFullTableNoteTheShortageQuietly) {
    create("r.txt", "x");
    int last = 0;
    // Mode 11 keeps giving fresh streams on the same file, so the loop stops only when the table
    // is full; last holds the slot from the final successful open.
    for (int stream; (stream = open("r.txt", 11)) != -1;) last = stream;
    ASSERT_GE(last, 3);
    const std::string printed = stdout_of([&] {
        EXPECT_EQ(stderr_of([&] {
            // see/1 reports the full table as -1 and tell/1 as 0, and each records the shortage as
            // streams.
            EXPECT_EQ(call(b_see_1, {file("r.txt.other")}), -1);
            EXPECT_STREQ(last_open_shortage(), "streams");
            EXPECT_EQ(call(b_tell_1, {file("w.txt")}), 0);
            EXPECT_STREQ(last_open_shortage(), "streams");
        }), "");
    });
    EXPECT_EQ(printed, "");
    // Freeing one slot lets tell/1 succeed, and that successful open clears the recorded shortage.
    EXPECT_TRUE(call(b_dollar_close_1, {make_int(last)}));
    EXPECT_EQ(call(b_tell_1, {file("w.txt")}), 1);
    EXPECT_EQ(last_open_shortage(), nullptr);
    EXPECT_TRUE(call(b_told_0, {}));
}

TEST_F(stream_builtins_test, OpeningErrors) {
    // The expected text has the digit 1 printed straight after for reading, before the newline.
    EXPECT_NE(stdout_of([&] { EXPECT_FALSE(call(b_see_1, {file("missing")})); })
                  .find("for reading1\nThis is the reason: No such file"),
              std::string::npos);
    // Mode 1 on a directory fails and says so on standard output.
    EXPECT_NE(stdout_of([&] { EXPECT_EQ(open(".", 1), -1); }).find("Is a directory"),
              std::string::npos);
    mkdir((dir + "/sub").c_str(), 0700);
    EXPECT_NE(stdout_of([&] { EXPECT_FALSE(call(b_see_1, {file("sub")})); }).find("directory"),
              std::string::npos);
    // tell/1 reports the directory on standard error, whereas see/1 reports it on standard output.
    EXPECT_NE(stderr_of([&] { EXPECT_FALSE(call(b_tell_1, {file("sub")})); }).find("directory"),
              std::string::npos);
    create("r.txt", "x");
    // Two reading opens of one file give two distinct slots.
    const int first = open("r.txt", 1), second = open("r.txt", 1);
    EXPECT_GE(first, 3);
    EXPECT_GE(second, 3);
    EXPECT_NE(first, second);
    // A mode 2 open of a file that is already open for reading fails, with this exact message and
    // the full path on standard error.
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(open("r.txt", 2), -1); }),
              "ERROR1 opening file: file " + dir + "/r.txt already open\n");
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(call(b_tell_1, {file("r.txt")})); }),
              "File already open NOT for writing\n");
    // Mode 7 is refused as well; its message is captured and ignored.
    stderr_of([&] { EXPECT_EQ(open("r.txt", 7), -1); });
    // The stream argument is already bound to 3, so the open fails.
    EXPECT_FALSE(call(b_dollar_open_3, {file("r.txt"), make_int(1), make_int(3)}));
}

// The modes of open/3,4 give a file that another stream has open a stream of its own in every
// direction, and fail without a message when the file cannot be opened.
TEST_F(stream_builtins_test, OpenModesForASecondStream) {
    create("r.txt", "x");
    const int reading = open("r.txt", 1);
    int writing = -1, appending = -1, reading_again = -1;
    // Modes 12, 13 and 11 each open the file again beside the reading stream, print nothing, and
    // get a slot of their own.
    EXPECT_EQ(stderr_of([&] { writing = open("r.txt", 12); }), "");
    EXPECT_EQ(stderr_of([&] { appending = open("r.txt", 13); }), "");
    EXPECT_EQ(stderr_of([&] { reading_again = open("r.txt", 11); }), "");
    for (int n : {writing, appending, reading_again}) {
        EXPECT_GE(n, 3);
        EXPECT_NE(n, reading);
    }
    EXPECT_NE(writing, appending);
    mkdir((dir + "/sub").c_str(), 0700);
    std::string err;
    // A directory opened in mode 12 fails with nothing printed on either stream.
    EXPECT_EQ(stdout_of([&] { err = stderr_of([&] { EXPECT_EQ(open("sub", 12), -1); }); }), "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(open("missing", 11), -1); }), "");
}

TEST_F(stream_builtins_test, SlotNumbersAreChecked) {
    // Slots 200 and 999 are both rejected with the same message on standard output.
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_dollar_close_1, {make_int(200)})); }),
              "illegal closure of stream2\n");
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_dollar_close_1, {make_int(999)})); }),
              "illegal closure of stream2\n");
    // Closing an atom that names no open file succeeds.
    EXPECT_TRUE(call(b_dollar_close_1, {atom("never_opened")}));
    // Slot 2 is the user input slot, so tell/1 and writing fail on it just as they do on
    // out-of-range and unopened numbers.
    for (term_cell bad : {make_int(-1), make_int(256), make_int(77), make_int(2)}) {
        EXPECT_FALSE(call(b_tell_1, {bad}));
        EXPECT_FALSE(call(b_dollar_write_3, {bad, atom("x"), make_int(0)}));
        // Op 3 reads a code, which slot 2 allows, so that check is skipped for 2.
        if (bad != make_int(2)) {
            EXPECT_FALSE(call(b_io_misc_3, {make_int(3), bad, var()}));
        }
    }
    // Slot 0 is the output slot, so see/1 and reading fail on it, as on out-of-range and unopened
    // numbers.
    for (term_cell bad : {make_int(-5), make_int(300), make_int(0), make_int(99)}) {
        EXPECT_FALSE(call(b_see_1, {bad}));
        EXPECT_FALSE(call(b_dollar_read_2, {bad, var()}));
    }
}

TEST_F(stream_builtins_test, StandardSlotsSurviveClosing) {
    // Closing a standard slot succeeds but leaves the slot in place.
    for (int slot : {0, 1, 2}) EXPECT_TRUE(call(b_dollar_close_1, {make_int(slot)}));
    EXPECT_EQ(m->slots[0].kind, STREAM_OUTPUT_FILE);
    EXPECT_EQ(m->slots[1].file, stderr);
    EXPECT_EQ(m->slots[2].kind, STREAM_INPUT_FD);
    // The write stays in slot 0's buffer until flush/0 sends it to standard output.
    EXPECT_EQ(stdout_of([&] { EXPECT_TRUE(call(b_write_1, {term("still_here.")})); }), "");
    EXPECT_EQ(stdout_of([&] { call(b_flush_0, {}); }), "still_here");
}

TEST_F(stream_builtins_test, PeekAndCharacters) {
    create("c.txt", "ab");
    const int in = open("c.txt", 1);
    const term_cell p1 = var(), p2 = var(), c1 = var(), c2 = var(), c3 = var();
    // peek_code/2 takes the file name and does not consume input, so both peeks give a.
    EXPECT_TRUE(call(b_peek_code_2, {file("c.txt"), p1}));
    EXPECT_TRUE(call(b_peek_code_2, {file("c.txt"), p2}));
    EXPECT_EQ(deref(p1), make_int('a'));
    EXPECT_EQ(deref(p2), make_int('a'));
    // Op 5 fails before the end has been read, and succeeds once op 3 has returned -1.
    EXPECT_FALSE(call(b_io_misc_3, {make_int(5), make_int(in), var()}));
    EXPECT_TRUE(call(b_io_misc_3, {make_int(3), make_int(in), c1}));
    EXPECT_TRUE(call(b_io_misc_3, {make_int(3), make_int(in), c2}));
    EXPECT_TRUE(call(b_io_misc_3, {make_int(3), make_int(in), c3}));
    EXPECT_EQ(deref(c1), make_int('a'));
    EXPECT_EQ(deref(c2), make_int('b'));
    EXPECT_EQ(deref(c3), make_int(-1));
    EXPECT_TRUE(call(b_io_misc_3, {make_int(5), make_int(in), var()}));
    // After op 2 with 1, the next code is b, the byte at offset 1.
    EXPECT_TRUE(call(b_io_misc_3, {make_int(2), make_int(in), make_int(1)}));
    const term_cell again = var();
    EXPECT_TRUE(call(b_io_misc_3, {make_int(3), make_int(in), again}));
    EXPECT_EQ(deref(again), make_int('b'));
    // peek_code/2 needs a file name; a slot number is an illegal first argument.
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_peek_code_2, {make_int(in), var()})); }),
              "Illegal first argument for peek_code/2\n");
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_peek_code_2, {atom("nope"), var()})); }),
              "peek_code/2 on file which is not open\n");
    EXPECT_FALSE(call(b_io_misc_3, {make_int(9), make_int(in), var()}));  // no read failed
    EXPECT_TRUE(call(b_io_misc_3, {make_int(10), make_int(in), var()}));
    // A non-integer op is rejected with a message on standard error.
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(call(b_io_misc_3, {atom("x"), make_int(0), var()})); }),
              "Bad argument for io_misc_a/3\n");
    const term_cell current = var();
    // Op 6 on slot 0 binds 0.
    EXPECT_TRUE(call(b_io_misc_3, {make_int(6), make_int(0), current}));
    EXPECT_EQ(deref(current), make_int(0));
}

TEST_F(stream_builtins_test, ReadingAndWritingAtoms) {
    create("rest.pl", "");
    ASSERT_TRUE(call(b_see_1, {file("rest.pl")}));
    const term_cell t = var(), bindings = var(), u = var(), v = var();
    // The bindings pair each variable name with its argument in order of first appearance, and the
    // repeated X is listed once.
    EXPECT_TRUE(call(b_svread_3, {atom("foo(X, Y, X)"), t, bindings}));
    const term_cell* args = cell_ptr(deref(t)) + 1;
    EXPECT_EQ(written(bindings), "['X'=" + written(args[0]) + ",'Y'=" + written(args[1]) + "]");
    EXPECT_TRUE(call(b_sread_2, {atom("a. b"), u}));
    EXPECT_EQ(deref(u), atom("a"));
    // rest.pl is empty, so the b that read/1 returns is the text sread/2 left after taking a.
    EXPECT_TRUE(call(b_read_1, {v}));
    EXPECT_EQ(deref(v), atom("b"));
    EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(call(b_sread_2, {make_int(3), var()})); }),
              "First argument of sread/2 should be an atom\n");
    // An unfinished term fails, with a syntax_error report on standard output.
    const std::string errors = stdout_of([&] { EXPECT_FALSE(call(b_sread_2, {atom("f("), var()})); });
    EXPECT_NE(errors.find("syntax_error"), std::string::npos);

    const term_cell text = var();
    // swrite/2 writes without quotes, so 'Y' becomes Y in the atom.
    EXPECT_TRUE(call(b_swrite_2, {text, term("f(x, 'Y', [1]).")}));
    EXPECT_EQ(deref(text), atom("f(x,Y,[1])"));

    const term_cell joined = var(), split = var(), empty = var();
    EXPECT_TRUE(call(b_atom_chars_2, {joined, term("[a, b].")}));
    EXPECT_EQ(deref(joined), atom("ab"));
    EXPECT_TRUE(call(b_atom_chars_2, {atom("xy"), split}));
    EXPECT_EQ(written(split), "[x,y]");
    // The empty atom splits into [], the nil atom cell.
    EXPECT_TRUE(call(b_atom_chars_2, {atom(""), empty}));
    EXPECT_EQ(deref(empty), nil_atom_cell());
    // Each list element must be a single character, so [ab] fails with a message.
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(call(b_atom_chars_2, {var(), term("[ab].")})); }),
              "Error in atom_chars/2\n");
    EXPECT_FALSE(call(b_atom_chars_2, {make_int(1), var()}));
}

TEST_F(stream_builtins_test, FileOperations) {
    create("a.w", "214\nrest");
    create("old.w", "213\n");
    EXPECT_TRUE(call(b_file_exists_1, {file("a.w")}));
    EXPECT_FALSE(call(b_file_exists_1, {file("none")}));
    // The check reads the file's first line: 214 passes and 213 does not.
    EXPECT_TRUE(call(b_correct_version_1, {file("a.w")}));
    EXPECT_FALSE(call(b_correct_version_1, {file("old.w")}));
    // Recompiling is needed when the compiled file is missing, and also when both names are the
    // same file.
    EXPECT_TRUE(call(b_needs_recompile_2, {file("a.pl"), file("missing.w")}));
    EXPECT_TRUE(call(b_needs_recompile_2, {file("a.w"), file("a.w")}));

    const term_cell absolute = var(), relative = var(), home = var();
    // A name built by file() comes back unchanged, while a relative name is prefixed with the
    // working directory.
    EXPECT_TRUE(call(b_absolute_file_name_2, {file("x"), absolute}));
    EXPECT_EQ(deref(absolute), file("x"));
    EXPECT_TRUE(call(b_absolute_file_name_2, {atom("rel/y"), relative}));
    char* cwd = getcwd(nullptr, 0);
    EXPECT_EQ(deref(relative), atom((std::string(cwd) + "/rel/y").c_str()));
    std::free(cwd);
    setenv("HOME", dir.c_str(), 1);
    // ~/ expands from HOME, which is set to the test directory so that the result equals
    // file("h").
    EXPECT_TRUE(call(b_absolute_file_name_2, {atom("~/h"), home}));
    EXPECT_EQ(deref(home), file("h"));

    // Op 1, whose error message names rename_file/2, leaves b.w holding a.w's text.
    EXPECT_EQ(call(b_io_utils_3, {make_int(1), file("a.w"), file("b.w")}), 1);
    EXPECT_EQ(contents("b.w"), "214\nrest");
    // Op 2 deletes the file; deleting the same file a second time returns -1 and reports Cannot
    // delete file.
    EXPECT_EQ(call(b_io_utils_3, {make_int(2), file("b.w"), var()}), 1);
    EXPECT_FALSE(call(b_file_exists_1, {file("b.w")}));
    std::string errors = stderr_of([&] {
        EXPECT_EQ(call(b_io_utils_3, {make_int(2), file("b.w"), var()}), -1);
        EXPECT_EQ(call(b_io_utils_3, {make_int(1), make_int(1), var()}), -1);
        EXPECT_EQ(call(b_io_utils_3, {var(), var(), var()}), -1);
    });
    EXPECT_NE(errors.find("Cannot delete file"), std::string::npos);
    EXPECT_NE(errors.find("Illegal first argument for rename_file/2\n"), std::string::npos);
    EXPECT_NE(errors.find("Bad argument for io_utils_a/3\n"), std::string::npos);
    EXPECT_EQ(call(b_io_utils_3, {make_int(5), var(), var()}), 0);
}

// Op 11 puts a section's code after the tables written in front of it, and removes the code file.
TEST_F(stream_builtins_test, AppendFile) {
    create("t.w", "214\n1\n");
    // The part holds 200000 bytes plus a newline, which must follow t.w's two lines byte for byte.
    create("t.w.part", std::string(200000, 'x') + "\n");
    EXPECT_EQ(call(b_io_utils_3, {make_int(12), file("t.w.part"), file("t.w")}), 1);
    EXPECT_EQ(contents("t.w"), "214\n1\n" + std::string(200000, 'x') + "\n");
    EXPECT_FALSE(call(b_file_exists_1, {file("t.w.part")}));
    std::string errors = stderr_of([&] {
        // Once the part is gone, a second append fails, and a non-name is an illegal argument; t.w
        // is left as it was.
        EXPECT_EQ(call(b_io_utils_3, {make_int(12), file("t.w.part"), file("t.w")}), -1);
        EXPECT_EQ(call(b_io_utils_3, {make_int(12), make_int(1), file("t.w")}), -1);
    });
    EXPECT_NE(errors.find("Cannot append file"), std::string::npos);
    EXPECT_NE(errors.find("Illegal argument for append_file/2\n"), std::string::npos);
    EXPECT_EQ(contents("t.w"), "214\n1\n" + std::string(200000, 'x') + "\n");
}

TEST_F(stream_builtins_test, FileToStream) {
    const term_cell out = var(), user = var();
    // Mode 1 opens f.txt as an output file slot.
    EXPECT_TRUE(call(b_file_to_stream_3, {file("f.txt"), make_int(1), out}));
    EXPECT_EQ(m->slots[int_value(deref(out))].kind, STREAM_OUTPUT_FILE);
    // user with mode 0 maps to input slot 2.
    EXPECT_TRUE(call(b_file_to_stream_3, {atom("user"), make_int(0), user}));
    EXPECT_EQ(deref(user), make_int(2));
    EXPECT_EQ(stderr_of([&] {
                  // f.txt is already open for writing, so mode 0 fails; mode 5 is a bad argument.
                  EXPECT_FALSE(call(b_file_to_stream_3, {file("f.txt"), make_int(0), var()}));
                  EXPECT_FALSE(call(b_file_to_stream_3, {file("f.txt"), make_int(5), var()}));
              }),
              "File already open NOT for reading\nBad argument for file_to_stream/3\n");
}

TEST_F(stream_builtins_test, LoadingMissingCodeIsAnError) {
    testing::internal::CaptureStderr();
    // A missing compiled file returns 3 and a missing library returns 2, each with a message on
    // standard error; the expected text keeps the double space.
    EXPECT_EQ(call(b_load_file_2, {file("absent.w"), atom("file")}), 3);
    EXPECT_EQ(call(b_load_file_2, {file("absent_library"), atom("lib")}), 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not find  " + dir + "/absent.w for reading \n"), std::string::npos);
    EXPECT_NE(errors.find("loading library " + dir + "/absent_library failed!\n"),
              std::string::npos);
    // An integer name returns 0.
    EXPECT_EQ(call(b_load_file_2, {make_int(1), atom("lib")}), 0);
}

TEST_F(stream_builtins_test, PredicateCodeIsDroppedAndCounted) {
    // Sets up a small code zone so that a block can be faked at its top.
    init_codezone(1 << 16);
    const int32_t functor = func_lookup(0, 1, "dropped");
    // The header is written by hand: the next-block word points 40 bytes past the header's own
    // address, which makes a 40-byte block, and the entry points just past the header.
    auto* header = reinterpret_cast<uint32_t*>(codezone.top);
    header[BLOCK_NEXT_WORD] = addr_to_word(codezone.top) + 40;
    header[BLOCK_FUNCTOR_WORD] = static_cast<uint32_t>(functor);
    entries[functor] = addr_to_word(codezone.top + BLOCK_HEADER_BYTES);
    const int32_t released = codezone.released_bytes;
    // Dropping with 1 releases the block's 40 bytes and clears the entry.
    EXPECT_TRUE(call(b_dollar_pred_manage_2, {term("dropped(x)."), make_int(1)}));
    EXPECT_EQ(codezone.released_bytes, released + 40);
    EXPECT_EQ(entries[functor], 0u);
    // The entry is already 0, so a second drop releases nothing more.
    EXPECT_TRUE(call(b_dollar_pred_manage_2, {term("dropped(x)."), make_int(1)}));
    EXPECT_EQ(codezone.released_bytes, released + 40);
    const int32_t plain = func_lookup(0, 0, "forgotten");
    entries[plain] = 1234;
    // With 2, the entry of an arity-0 predicate is cleared.
    EXPECT_TRUE(call(b_dollar_pred_manage_2, {atom("forgotten"), make_int(2)}));
    EXPECT_EQ(entries[plain], 0u);
    // Op 4 and a non-atom predicate both return -1.
    EXPECT_EQ(call(b_dollar_pred_manage_2, {atom("forgotten"), make_int(4)}), -1);
    EXPECT_EQ(call(b_dollar_pred_manage_2, {make_int(4), make_int(1)}), -1);
}

}  // namespace
