// The SDK trace's format: its lines written and read back, its strict
// reading, the client key's redaction and the images' hash.
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trace = oculant::trace;

namespace {

struct HashCase {
    std::string input;
    const char* sha256;
};

TEST(TraceSha256Test, KnownDigestsAcrossTheBlockBoundaries) {
    const std::vector<HashCase> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(trace::Sha256Hex(c.input.data(), c.input.size()), c.sha256) << c.input.size() << " bytes";
    }
}

struct RedactCase {
    const char* what;
    std::string document;
    std::string redacted;
};

TEST(TraceRedactTest, TheKeysValueAloneIsReplaced) {
    const std::vector<RedactCase> cases = {
        {"the library's form", R"({"client_id":"*","client_key":"s3cr3t","save_enroll_img":"1"})",
         R"({"client_id":"*","client_key":"<redacted>","save_enroll_img":"1"})"},
        {"an escaped quote in the key", R"({"client_key":"a\"b"})", R"({"client_key":"<redacted>"})"},
        {"the name escaped", R"({"client\u005fkey":"s3cr3t"})", R"({"client\u005fkey":"<redacted>"})"},
        {"twice", R"({"client_key":"one","x":"y","client_key":"two"})",
         R"({"client_key":"<redacted>","x":"y","client_key":"<redacted>"})"},
        {"spaces around", " {\n \"client_key\" : \"k\" \t} ", " {\n \"client_key\" : \"<redacted>\" \t} "},
        {"an empty key", R"({"client_key":""})", R"({"client_key":"<redacted>"})"},
        {"no key at all", R"({"a":"b"})", R"({"a":"b"})"},
        {"empty object", "{}", "{}"},
        {"a like name is kept", R"({"client_keys":"k"})", R"({"client_keys":"k"})"},
        // Where the key's place is not known for sure, nothing of it is kept.
        {"a number value", R"({"client_key":"k","n":1})", "<redacted>"},
        {"cut short", R"({"client_key":"k)", "<redacted>"},
        {"not an object", R"(["client_key","k"])", "<redacted>"},
        {"text after it", R"({"client_key":"k"} x)", "<redacted>"},
        {"a control character", "{\"client_key\":\"k\x01\"}", "<redacted>"},
        {"a bad escape", R"({"client_key":"\q"})", "<redacted>"},
        {"empty", "", "<redacted>"},
    };
    for (const RedactCase& c : cases) {
        EXPECT_EQ(trace::RedactClientKey(c.document), c.redacted) << c.what;
    }
}

trace::Call SampleCall(long long n, const char* op, std::vector<trace::Arg> args) {
    trace::Call call;
    call.n = n;
    call.t = 1000 * n;
    call.thread = 18446744073709551615ULL;
    call.op = op;
    call.args = std::move(args);
    call.result = -2147483647 - 1;
    call.duration = 17;
    return call;
}

std::string AllBytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST(TraceLinesTest, WhatIsWrittenReadsBackTheSame) {
    const std::string bytes = AllBytes();
    std::vector<trace::Call> calls = {
        SampleCall(0, "Sykean_InitIris", {trace::Arg::Int(-5), trace::Arg::Text(bytes.c_str())}),
        SampleCall(1, "Sykean_SetCameraParams", {trace::Arg::Int(0), trace::Arg::Text(nullptr)}),
        SampleCall(2, "Sykean_SetEnrollBothCallBack", {trace::Arg::Handler(true)}),
        SampleCall(3, "Sykean_SetEnrollSingleCallBack", {trace::Arg::Handler(false)}),
        SampleCall(4, "Sykean_EnrollBothIris", {trace::Arg::Text("123")}),
        SampleCall(5, "Sykean_Stop", {}),
    };
    trace::Completion completion;
    completion.t = 99;
    completion.thread = 7;
    completion.both = true;
    completion.status = -4;
    completion.enroll = 4;
    completion.delay = 1500000;
    completion.after = 5;
    trace::Image left;
    left.file = "enroll_left_irisimage_step0.bmp";
    left.present = true;
    left.size = 308278;
    left.sha256 = std::string(64, 'a');
    left.copy = "session.jsonl.0.left.bmp";
    trace::Image right;
    right.file = "enroll_right_irisimage_step0.bmp";
    completion.images = {left, right};
    trace::Completion early;
    early.both = false;

    // Each entered, then written in the order calls return, which need not
    // be their order; the last never returned.
    std::string text = trace::HeaderLine("test 1.0");
    for (const trace::Call& call : calls) {
        text += trace::EnterLine(call);
    }
    for (auto call = calls.rbegin() + 1; call != calls.rend(); ++call) {
        text += trace::CallLine(*call);
    }
    text += trace::CompletionLine(early) + trace::CompletionLine(completion);

    trace::Trace read;
    std::string error;
    ASSERT_TRUE(trace::Read(text, read, error)) << error;
    EXPECT_EQ(read.recorder, "test 1.0");
    ASSERT_EQ(read.calls.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const trace::Call& got = read.calls[i];
        EXPECT_EQ(got.n, calls[i].n);
        EXPECT_EQ(got.t, calls[i].t);
        EXPECT_EQ(got.thread, calls[i].thread);
        EXPECT_EQ(got.op, calls[i].op);
        EXPECT_EQ(got.args, calls[i].args) << got.op;
        const bool last = i + 1 == calls.size();
        EXPECT_EQ(got.returned, !last) << got.op;
        if (!last) {
            EXPECT_EQ(got.result, calls[i].result);
            EXPECT_EQ(got.duration, calls[i].duration);
        }
    }
    ASSERT_EQ(read.completions.size(), 2U);
    EXPECT_FALSE(read.completions[0].enroll.has_value());
    EXPECT_TRUE(read.completions[0].images.empty());
    const trace::Completion& got = read.completions[1];
    EXPECT_TRUE(got.both);
    EXPECT_EQ(got.status, -4);
    EXPECT_EQ(got.enroll, 4);
    EXPECT_EQ(got.delay, 1500000);
    EXPECT_EQ(got.after, 5);
    EXPECT_FALSE(read.completions[0].after.has_value());
    ASSERT_EQ(got.images.size(), 2U);
    EXPECT_TRUE(got.images[0].present);
    EXPECT_EQ(got.images[0].size, 308278);
    EXPECT_EQ(got.images[0].sha256, left.sha256);
    EXPECT_EQ(got.images[0].copy, left.copy);
    EXPECT_FALSE(got.images[1].present);
    // One object per line: no line feed inside one, whatever its texts hold.
    EXPECT_EQ(trace::CallLine(calls[0]).find('\n'), trace::CallLine(calls[0]).size() - 1);
}

TEST(TraceLinesTest, ACallIsDescribedAsStandardErrorNamesIt) {
    EXPECT_EQ(trace::Describe("Sykean_EnrollBothIris", {trace::Arg::Text("123")}),
              R"(Sykean_EnrollBothIris("123"))");
    EXPECT_EQ(trace::Describe("Sykean_InitIris", {trace::Arg::Int(3), trace::Arg::Text(nullptr)}),
              "Sykean_InitIris(3, NULL)");
    EXPECT_EQ(trace::Describe("Sykean_SetEnrollBothCallBack", {trace::Arg::Handler(true)}),
              "Sykean_SetEnrollBothCallBack(handler)");
    EXPECT_EQ(trace::Describe("Sykean_Stop", {}), "Sykean_Stop()");
    EXPECT_TRUE(trace::ArgsMatch("Sykean_InitIris", {trace::Arg::Int(0), trace::Arg::Text("")}));
    EXPECT_FALSE(trace::ArgsMatch("Sykean_InitIris", {trace::Arg::Text(""), trace::Arg::Int(0)}));
    EXPECT_FALSE(trace::ArgsMatch("Sykean_Stop", {trace::Arg::Int(0)}));
    EXPECT_FALSE(trace::ArgsMatch("Sykean_Unknown", {}));
}

const std::string kHeader = R"({"format":"oculant-sdk-trace","version":1,"recorder":"r"})"
                            "\n";

std::string CallText(const std::string& fields) {
    return R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Stop","args":[],"result":1,"duration":2)" +
           fields + "}\n";
}

struct RefusalCase {
    const char* what;
    std::string text;
    const char* says; // a part of the error
};

TEST(TraceReadTest, AnythingButAWellFormedTraceIsRefusedAndSaysWhere) {
    const std::string stop = CallText("");
    const std::string both = R"({"event":"call","n":0,"t":0,"thread":1,"op":"Sykean_EnrollBothIris",)"
                             R"("args":["123"],"result":1,"duration":2})"
                             "\n";
    const auto completion = [](const std::string& images) {
        return R"({"event":"completion","t":9,"thread":2,"kind":"both","status":1,"enroll":0,"delay":5,"after":0,)"
               R"("images":)" +
               images + "}\n";
    };
    const std::vector<RefusalCase> cases = {
        {"empty", "", "empty"},
        {"a truncated last line", kHeader + stop.substr(0, stop.size() - 9), "line 2: unfinished"},
        {"no line feed at the end", kHeader + stop.substr(0, stop.size() - 1), "line 2: unfinished"},
        {"an unknown version",
         R"({"format":"oculant-sdk-trace","version":2,"recorder":"r","x":1})"
         "\n",
         "version 2 is not known"},
        {"not a trace",
         R"({"format":"other","version":1,"recorder":"r"})"
         "\n",
         "not a trace"},
        {"a call first", stop, "line 1: not a trace"},
        {"a header without its recorder",
         R"({"format":"oculant-sdk-trace","version":1})"
         "\n",
         "no \"recorder\""},
        {"a non-numeric time",
         kHeader + R"({"event":"call","n":0,"t":"5","thread":1,"op":"Sykean_Stop",)"
                   R"("args":[],"result":1,"duration":2})"
                   "\n",
         "line 2: \"t\" is not an integer"},
        {"a fractional time",
         kHeader + R"({"event":"call","n":0,"t":5.5,"thread":1,"op":"Sykean_Stop",)"
                   R"("args":[],"result":1,"duration":2})"
                   "\n",
         "\"t\" is not an integer"},
        {"a duration beyond any session",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Stop",)"
                   R"("args":[],"result":1,"duration":10000000000001})"
                   "\n",
         "\"duration\" is not an integer from 0 to 10000000000000"},
        {"a negative duration",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Stop",)"
                   R"("args":[],"result":1,"duration":-2})"
                   "\n",
         "\"duration\""},
        {"a result beyond 32 bits",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Stop",)"
                   R"("args":[],"result":2147483648,"duration":2})"
                   "\n",
         "\"result\""},
        {"a missing field",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Stop","args":[],)"
                   R"("duration":2})"
                   "\n",
         "no \"result\" field"},
        {"an unknown field", kHeader + CallText(R"(,"extra":1)"), "unknown field \"extra\""},
        {"a field twice", kHeader + CallText(R"(,"n":0)"), "twice"},
        {"no event", kHeader + "{\"n\":0}\n", "no \"event\""},
        {"an unknown event",
         kHeader + R"({"event":"hang"})"
                   "\n",
         "unknown event"},
        {"an unknown operation",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Reboot",)"
                   R"("args":[],"result":1,"duration":2})"
                   "\n",
         "not one of the SDK's operations"},
        {"too many arguments",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,"op":"Sykean_Stop",)"
                   R"("args":[1],"result":1,"duration":2})"
                   "\n",
         "\"args\""},
        {"an argument of the wrong kind",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,)"
                   R"("op":"Sykean_EnrollLeftIris","args":[123],"result":1,)"
                   R"("duration":2})"
                   "\n",
         "argument 1 is not a text"},
        {"a character beyond a byte",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,)"
                   R"("op":"Sykean_EnrollLeftIris","args":["\u0100"],"result":1,)"
                   R"("duration":2})"
                   "\n",
         "beyond U+00FF"},
        {"a NUL in a text",
         kHeader + R"({"event":"call","n":0,"t":5,"thread":1,)"
                   R"("op":"Sykean_EnrollLeftIris","args":["a\u0000"],"result":1,)"
                   R"("duration":2})"
                   "\n",
         "NUL"},
        {"bytes that are not UTF-8",
         kHeader + "{\"event\":\"call\",\"n\":0,\"t\":5,\"thread\":1,"
                   "\"op\":\"Sykean_EnrollLeftIris\",\"args\":[\"\xff\"],"
                   "\"result\":1,\"duration\":2}\n",
         "not JSON"},
        {"text after the object", kHeader + stop.substr(0, stop.size() - 1) + " x\n", "not JSON"},
        {"not an object", kHeader + "[1,2]\n", "line 2: not a JSON object"},
        {"an empty line", kHeader + "\n", "line 2: not JSON"},
        {"a gap in the calls' numbers",
         kHeader + stop +
             R"({"event":"call","n":2,"t":5,"thread":1,)"
             R"("op":"Sykean_Stop","args":[],"result":1,)"
             R"("duration":2})"
             "\n",
         "numbers"},
        {"a call numbered twice", kHeader + stop + stop, "numbers"},
        {"a call entered twice",
         kHeader + R"({"event":"enter","n":0,"t":5,"thread":1,"op":"Sykean_Stop","args":[]})"
                   "\n"
                   R"({"event":"enter","n":0,"t":5,"thread":1,"op":"Sykean_Stop","args":[]})"
                   "\n",
         "entered twice"},
        {"a call entered as another",
         kHeader + stop +
             R"({"event":"enter","n":0,"t":5,"thread":1,)"
             R"("op":"Sykean_CloseIris","args":[]})"
             "\n",
         "entered as another call"},
        {"an enter line with a result",
         kHeader + R"({"event":"enter","n":0,"t":5,"thread":1,"op":"Sykean_Stop",)"
                   R"("args":[],"result":1})"
                   "\n",
         "unknown field \"result\""},
        {"a completion of no enroll call", kHeader + stop + completion("[]"), "not an enroll call"},
        {"an unknown kind",
         kHeader + both +
             R"({"event":"completion","t":9,"thread":2,"kind":"left",)"
             R"("status":1,"enroll":0,"delay":5,"after":0,"images":[]})"
             "\n",
         "\"kind\""},
        {"an image of another name",
         kHeader + both +
             completion(R"([{"file":"x.bmp","size":1,"sha256":")" + std::string(64, '0') +
                        R"(","copy":null}])"),
         "two image names"},
        {"a copy outside the trace's folder",
         kHeader + both +
             completion(R"([{"file":"enroll_left_irisimage_step0.bmp","size":1,"sha256":")" +
                        std::string(64, '0') + R"(","copy":"../x.bmp"}])"),
         "\"copy\" is not a file name"},
        {"a copy of a parent folder",
         kHeader + both +
             completion(R"([{"file":"enroll_left_irisimage_step0.bmp","size":1,"sha256":")" +
                        std::string(64, '0') + R"(","copy":".."}])"),
         "\"copy\" is not a file name"},
        {"a hash that is not one",
         kHeader + both +
             completion(R"([{"file":"enroll_left_irisimage_step0.bmp","size":1,"sha256":")" +
                        std::string(64, 'A') + R"(","copy":null}])"),
         "\"sha256\""},
        {"an absent image with a hash",
         kHeader + both +
             completion(R"([{"file":"enroll_left_irisimage_step0.bmp","size":null,"sha256":")" +
                        std::string(64, '0') + R"(","copy":null}])"),
         "absent image"},
        {"three images", kHeader + both + completion("[{},{},{}]"), "at most two"},
        {"an image beyond the bound",
         kHeader + both +
             completion(R"([{"file":"enroll_left_irisimage_step0.bmp","size":67108865,"sha256":")" +
                        std::string(64, '0') + R"(","copy":null}])"),
         "\"size\""},
        {"a line feed in an unknown operation's name",
         kHeader +
             R"({"event":"call","n":0,"t":5,"thread":1,"op":"Syke\nan","args":[],"result":1,"duration":2})"
             "\n",
         R"("Syke\u000aan")"},
        {"a completion before its enroll call",
         kHeader + both +
             R"({"event":"completion","t":9,"thread":2,"kind":"both","status":1,"enroll":0,"delay":5,)"
             R"("after":null,"images":[]})"
             "\n",
         "\"after\""},
        {"a completion after a call not in the trace",
         kHeader + both +
             R"({"event":"completion","t":9,"thread":2,"kind":"both","status":1,"enroll":0,"delay":5,)"
             R"("after":3,"images":[]})"
             "\n",
         "call 3, which is not in the trace"},
    };
    for (const RefusalCase& c : cases) {
        trace::Trace read;
        std::string error;
        EXPECT_FALSE(trace::Read(c.text, read, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

TEST(TraceReadTest, WindowsLineEndsAndAHeaderAloneAreRead) {
    trace::Trace read;
    std::string error;
    EXPECT_TRUE(trace::Read(R"({"format":"oculant-sdk-trace","version":1,"recorder":"r"})"
                            "\r\n",
                            read, error))
        << error;
    EXPECT_TRUE(read.calls.empty());
}

} // namespace
