// One reader through either interface, the class or the C one, and a call
// made on it and timed: for the tests that hold for both.
#ifndef OCULANT_TESTS_EITHER_INTERFACE_H
#define OCULANT_TESTS_EITHER_INTERFACE_H

#include "Oculant.h"
#include "oculant_c.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace either {

using Clock = std::chrono::steady_clock;

// One reader, through either interface.
class Reader {
  public:
    virtual ~Reader() = default;
    virtual bool Init() = 0;
    virtual bool Collect(int eyeMode, int timeoutSec) = 0;
    virtual bool Stop() = 0;
    virtual bool CleanUp() = 0;
    // The code of the latest call that recorded one: on the C interface the
    // calling thread's own.
    virtual int Code() const = 0;
    // Whether that code is the SDK's number.
    virtual bool FromSdk() const = 0;
    // The reader's latest code, whichever thread recorded it.
    virtual int ReaderCode() const = 0;
    virtual std::string HungCall() const = 0;
    // The paths of the latest capture, as the interface gives them, and
    // where it gives the image `name` of the images folder: the host's text
    // through the class, UTF-8 through the C interface.
    virtual std::string LeftPath() const = 0;
    virtual std::string RightPath() const = 0;
    virtual std::string ExpectedPath(const char* name) const = 0;
};

class ClassReader final : public Reader {
  public:
    bool Init() override { return m_reader.InitIris(0); }
    bool Collect(int eyeMode, int timeoutSec) override {
        m_info = Oculant::IrisDataInfo();
        return m_reader.CollectIris(m_info, eyeMode, timeoutSec);
    }
    bool Stop() override { return m_reader.StopCollect(); }
    bool CleanUp() override { return m_reader.CleanUp(); }
    int Code() const override { return m_reader.GetLastErrorCode(); }
    bool FromSdk() const override { return m_reader.IsLastErrorFromSdk(); }
    int ReaderCode() const override { return m_reader.GetLastErrorCode(); }
    std::string HungCall() const override {
        const char* name = m_reader.GetHungSdkCall();
        return name != nullptr ? name : "";
    }
    std::string LeftPath() const override { return m_info.strLeftImagePath; }
    std::string RightPath() const override { return m_info.strRightImagePath; }
    std::string ExpectedPath(const char* name) const override { return ImagesFolderText() + name; }

  private:
    Oculant::COculant m_reader;
    Oculant::IrisDataInfo m_info;
};

// What both C readers read the same way: the reader's code, the hung call,
// the paths in UTF-8.
class CHandleReader : public Reader {
  public:
    CHandleReader() : m_reader(oculant_reader_create()) {}
    CHandleReader(const CHandleReader&) = delete;
    CHandleReader& operator=(const CHandleReader&) = delete;
    int ReaderCode() const override { return oculant_reader_last_error(m_reader); }
    std::string HungCall() const override {
        const char* name = oculant_hung_call(m_reader);
        return name != nullptr ? name : "";
    }
    std::string LeftPath() const override { return Path(OCULANT_EYE_LEFT); }
    std::string RightPath() const override { return Path(OCULANT_EYE_RIGHT); }
    std::string ExpectedPath(const char* name) const override { return (ImagesFolder() / name).u8string(); }

  protected:
    ~CHandleReader() override = default;

    oculant_reader* const m_reader;

  private:
    std::string Path(int eye) const {
        std::string text(oculant_image_path_utf8(m_reader, eye, nullptr, 0) + 1, '\0');
        text.resize(oculant_image_path_utf8(m_reader, eye, text.data(), text.size()));
        return text;
    }
};

class CReader final : public CHandleReader {
  public:
    ~CReader() override { oculant_reader_destroy(m_reader); }
    bool Init() override { return oculant_init(m_reader, 0) == 1; }
    bool Collect(int eyeMode, int timeoutSec) override {
        return oculant_collect(m_reader, eyeMode, timeoutSec) == 1;
    }
    bool Stop() override { return oculant_stop(m_reader) == 1; }
    bool CleanUp() override { return oculant_cleanup(m_reader) == 1; }
    int Code() const override { return oculant_last_error(m_reader); }
    bool FromSdk() const override { return oculant_last_error_from_sdk(m_reader) == 1; }
};

// The C interface with every capture made by oculant_collect_async and
// waited for here: each `done` is checked as it comes, and counted against
// the captures started once the reader is gone.
class AsyncCReader final : public CHandleReader {
  public:
    AsyncCReader() = default;
    ~AsyncCReader() override {
        oculant_reader_destroy(m_reader);
        // The destruction returns once every `done` has.
        const std::lock_guard<std::mutex> lock(m_mutex);
        EXPECT_EQ(m_dones, m_started) << "one done for each capture started, and no other";
    }
    AsyncCReader(const AsyncCReader&) = delete;
    AsyncCReader& operator=(const AsyncCReader&) = delete;
    bool Init() override { return Keep(oculant_init(m_reader, 0) == 1); }
    bool Collect(int eyeMode, int timeoutSec) override {
        const std::thread::id caller = std::this_thread::get_id();
        int dones = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_caller = caller;
            dones = m_dones;
        }
        if (oculant_collect_async(m_reader, eyeMode, timeoutSec, &Done, this) != 1) {
            return Keep(false);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_started;
        // Every bound of the capture, twice over.
        const auto bound = std::chrono::seconds(2 * std::max(timeoutSec, 0) + 2 * 30 + 10);
        if (!m_ended.wait_for(lock, bound, [&] { return m_dones > dones; })) {
            ADD_FAILURE() << "no done within every bound of the capture";
            return false;
        }
        EXPECT_NE(m_doneThread, caller) << "done ran on the thread that started the capture";
        if (m_captured) {
            return true;
        }
        m_code = m_doneCode;
        m_fromSdk = m_doneFromSdk;
        EXPECT_NE(m_code, 0) << "a failed capture's done says 0";
        return false;
    }
    bool Stop() override { return Keep(oculant_stop(m_reader) == 1); }
    bool CleanUp() override { return Keep(oculant_cleanup(m_reader) == 1); }
    int Code() const override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_code;
    }
    bool FromSdk() const override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_fromSdk;
    }

  private:
    static void Done(oculant_reader* reader, int captured, int code, void* context) {
        auto* self = static_cast<AsyncCReader*>(context);
        // Read here, on the capture's thread, as a host's done would.
        const int threadCode = oculant_last_error(reader);
        const bool fromSdk = oculant_last_error_from_sdk(reader) == 1;
        const std::lock_guard<std::mutex> lock(self->m_mutex);
        EXPECT_EQ(reader, self->m_reader);
        EXPECT_EQ(threadCode, code) << "oculant_last_error inside done";
        EXPECT_EQ(captured == 1, code == 0) << "captured " << captured << ", code " << code;
        self->m_doneThread = std::this_thread::get_id();
        self->m_captured = captured == 1;
        self->m_doneCode = code;
        self->m_doneFromSdk = fromSdk;
        ++self->m_dones;
        self->m_ended.notify_all();
    }
    // The other calls' codes, as oculant_last_error gives this thread's.
    bool Keep(bool ok) {
        const int code = oculant_last_error(m_reader);
        const bool fromSdk = oculant_last_error_from_sdk(m_reader) == 1;
        if (!ok) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_code = code;
            m_fromSdk = fromSdk;
        }
        return ok;
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_ended; // m_mutex
    int m_started = 0;               // m_mutex
    int m_dones = 0;                 // m_mutex
    std::thread::id m_caller;        // m_mutex
    std::thread::id m_doneThread;    // m_mutex
    bool m_captured = false;         // m_mutex
    int m_doneCode = 0;              // m_mutex
    bool m_doneFromSdk = false;      // m_mutex
    int m_code = 0;                  // m_mutex: the latest failure's, as Code() gives it
    bool m_fromSdk = false;          // m_mutex
};

enum class Interface { Class, C, CAsync };

inline std::unique_ptr<Reader> MakeReader(Interface which) {
    switch (which) {
    case Interface::Class:
        return std::make_unique<ClassReader>();
    case Interface::C:
        return std::make_unique<CReader>();
    case Interface::CAsync:
        return std::make_unique<AsyncCReader>();
    }
    return nullptr;
}

inline const char* NameOf(Interface which) {
    static const char* const kNames[] = {"Class", "C", "CAsync"};
    return kNames[static_cast<int>(which)];
}

enum class Call { Init, Collect, Stop, CleanUp };

inline const char* Name(Call call) {
    static const char* const kNames[] = {"InitIris", "CollectIris", "StopCollect", "CleanUp"};
    return kNames[static_cast<int>(call)];
}

struct Timed {
    bool ok;
    Clock::duration elapsed;
};

template <class Run> Timed Time(Run run) {
    const Clock::time_point start = Clock::now();
    const bool ok = run();
    return {ok, Clock::now() - start};
}

inline Timed Make(Reader& reader, Call call, int eyeMode = Oculant::EYE_BOTH, int timeoutSec = 20) {
    return Time([&] {
        switch (call) {
        case Call::Init:
            return reader.Init();
        case Call::Collect:
            return reader.Collect(eyeMode, timeoutSec);
        case Call::Stop:
            return reader.Stop();
        case Call::CleanUp:
            return reader.CleanUp();
        }
        return false;
    });
}

} // namespace either

#endif
