// One reader through either interface, the class or the C one, and a call
// made on it and timed: for the tests that hold for both.
#ifndef OCULANT_TESTS_EITHER_INTERFACE_H
#define OCULANT_TESTS_EITHER_INTERFACE_H

#include "Oculant.h"
#include "oculant_c.h"
#include "test_support.h"

#include <chrono>
#include <memory>
#include <string>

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

class CReader final : public Reader {
  public:
    CReader() : m_reader(oculant_reader_create()) {}
    ~CReader() override { oculant_reader_destroy(m_reader); }
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;
    bool Init() override { return oculant_init(m_reader, 0) == 1; }
    bool Collect(int eyeMode, int timeoutSec) override {
        return oculant_collect(m_reader, eyeMode, timeoutSec) == 1;
    }
    bool Stop() override { return oculant_stop(m_reader) == 1; }
    bool CleanUp() override { return oculant_cleanup(m_reader) == 1; }
    int Code() const override { return oculant_last_error(m_reader); }
    bool FromSdk() const override { return oculant_last_error_from_sdk(m_reader) == 1; }
    int ReaderCode() const override { return oculant_reader_last_error(m_reader); }
    std::string HungCall() const override {
        const char* name = oculant_hung_call(m_reader);
        return name != nullptr ? name : "";
    }
    std::string LeftPath() const override { return Path(OCULANT_EYE_LEFT); }
    std::string RightPath() const override { return Path(OCULANT_EYE_RIGHT); }
    std::string ExpectedPath(const char* name) const override { return (ImagesFolder() / name).u8string(); }

  private:
    std::string Path(int eye) const {
        std::string text(oculant_image_path_utf8(m_reader, eye, nullptr, 0) + 1, '\0');
        text.resize(oculant_image_path_utf8(m_reader, eye, text.data(), text.size()));
        return text;
    }
    oculant_reader* m_reader;
};

enum class Interface { Class, C };

inline std::unique_ptr<Reader> MakeReader(Interface which) {
    if (which == Interface::Class) {
        return std::make_unique<ClassReader>();
    }
    return std::make_unique<CReader>();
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
