// The C# binding on the simulated camera, run by a mono whose executable
// sits in a folder with a non-ASCII name: the camera saves its images beside
// the host executable, so the paths come back through that name.
//
// Usage: mono OculantTest.exe FOLDER VERSION LONG_BYTES, where FOLDER holds
// this mono, VERSION is the project's MAJOR.MINOR.PATCH and LONG_BYTES the C
// compiler's sizeof(long). Each check prints PASS or
// FAIL with its reason; the exit code is 0 only when every check passed.
// (mono OculantTest.exe held-capture and uninitialised-capture are checks'
// second processes.)
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using System.Threading.Tasks;
using Oculant;

// The simulated camera's control API (simcamera/include/SyUIrisSim.h): the
// same loaded SyUIris the library calls.
internal static class Sim
{
    private const string Library = "SyUIris";

    public const int CompletionAsync = 0;
    public const int CompletionInline = 1;
    public const int CompletionNever = 2;
    public const int ImagesBmp = 0;
    public const int ImagesNone = 2;
    public const int StatusStopped = -4;

    [StructLayout(LayoutKind.Sequential)]
    public struct Arg
    {
        public int Kind;
        public long Value;
        public IntPtr Text;
        public int TextLength;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Call
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 40)]
        public byte[] Name;
        public int ArgCount;
        public Arg Arg0;
        public Arg Arg1;
        public int Result;
        public ulong ThreadId;

        public string NameText
        {
            get
            {
                int end = Array.IndexOf(Name, (byte)0);
                return Encoding.ASCII.GetString(Name, 0, end < 0 ? Name.Length : end);
            }
        }
    }

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern void SySim_Reset();

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_SetResult(string operation, int result);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_SetNextResult(string operation, int result);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern void SySim_SetCompletion(int how, int delayMs);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern void SySim_SetStatus(int status);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern void SySim_SetEyeImages(int left, int right);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_SetHang(string operation, int holdMs, int calls);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern void SySim_ReleaseHang();

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_HeldCalls();

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_WaitHeld(int count, int timeoutMs);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_CallCount();

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_GetCall(int index, out Call call);

    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    public static extern int SySim_WaitIdle(int timeoutMs);

    public static List<Call> Calls(int from = 0)
    {
        var calls = new List<Call>();
        Call call;
        for (int i = from; SySim_GetCall(i, out call) != 0; ++i)
        {
            calls.Add(call);
        }
        return calls;
    }

    // Polls the record until a call named `name` at or after index `from`
    // is there; false at the deadline.
    public static bool WaitForCall(string name, int from, TimeSpan deadline)
    {
        var clock = Stopwatch.StartNew();
        while (clock.Elapsed < deadline)
        {
            if (Calls(from).Exists(c => c.NameText == name))
            {
                return true;
            }
            Thread.Sleep(1);
        }
        return false;
    }
}

// The C functions the checks compare the binding with.
internal static class Library
{
    [DllImport("Oculant", CallingConvention = CallingConvention.Cdecl)]
    public static extern IntPtr oculant_error_name(int code);

    [DllImport("Oculant", CallingConvention = CallingConvention.Cdecl)]
    public static extern IntPtr oculant_error_message(int code);

    // oculant_quality as bytes: a size_t, then its 17 doubles.
    public const int QualityMeasures = 17;

    [DllImport("Oculant", CallingConvention = CallingConvention.Cdecl)]
    public static extern int oculant_image_quality_utf8(byte[] path, byte[] report);

    // The library's numbers for the file at `path`, in the header's order;
    // null when it gives a code instead.
    public static double[] Measures(string path)
    {
        var report = new byte[IntPtr.Size + QualityMeasures * sizeof(double)];
        byte[] size = IntPtr.Size == 8 ? BitConverter.GetBytes((ulong)report.Length)
                                       : BitConverter.GetBytes((uint)report.Length);
        Array.Copy(size, report, size.Length);
        var text = new List<byte>(Encoding.UTF8.GetBytes(path));
        text.Add(0);
        if (oculant_image_quality_utf8(text.ToArray(), report) != 0)
        {
            return null;
        }
        var measures = new double[QualityMeasures];
        for (int i = 0; i < QualityMeasures; ++i)
        {
            measures[i] = BitConverter.ToDouble(report, IntPtr.Size + i * sizeof(double));
        }
        return measures;
    }

    // A NUL-terminated UTF-8 text, null for a null pointer.
    public static string Text(IntPtr text)
    {
        if (text == IntPtr.Zero)
        {
            return null;
        }
        var bytes = new List<byte>();
        for (int i = 0; Marshal.ReadByte(text, i) != 0; ++i)
        {
            bytes.Add(Marshal.ReadByte(text, i));
        }
        return Encoding.UTF8.GetString(bytes.ToArray());
    }
}

internal sealed class CheckFailed : Exception
{
    public CheckFailed(string reason)
        : base(reason)
    {
    }
}

internal static class OculantTest
{
    // "Łódź 表示", escaped so that no source encoding can change it.
    private const string FolderName = "\u0141\u00f3d\u017a \u8868\u793a";
    private const string LeftName = "enroll_left_irisimage_step0.bmp";
    private const string RightName = "enroll_right_irisimage_step0.bmp";
    // Bounds a check's wait so that a fault fails it rather than hanging it.
    private static readonly TimeSpan Deadline = TimeSpan.FromSeconds(30);
    // The call bound of the checks on a held SDK call, and how much later
    // than it the library may give the call up: far below the default bound.
    private const int HeldBoundMs = 500;
    private const int BoundMarginMs = 3000;
    private const string BoundVariable = "OCULANT_SDK_CALL_TIMEOUT_MS";
    // A call refused at once, with no SDK call, returns well within this.
    private const int AtOnceMs = 1000;

    private static int passed;
    private static int failed;
    private static string folder;
    private static IrisReader reader;

    private static string ImagesFolder
    {
        get { return Path.Combine(folder, "images"); }
    }

    private static void Check(string name, Action body)
    {
        try
        {
            body();
            ++passed;
            Console.WriteLine("PASS " + name);
        }
        catch (CheckFailed e)
        {
            ++failed;
            Console.WriteLine("FAIL " + name + ": " + e.Message);
        }
        catch (Exception e)
        {
            ++failed;
            Console.WriteLine("FAIL " + name + ": unexpected " + e);
        }
    }

    private static void Expect(bool condition, string reason)
    {
        if (!condition)
        {
            throw new CheckFailed(reason);
        }
    }

    private static void Equal<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
        {
            throw new CheckFailed(what + ": expected <" + expected + ">, got <" + actual + ">");
        }
    }

    // The OculantException that `capture` throws, directly or as a faulted task's.
    private static OculantException Thrown(Action capture)
    {
        try
        {
            capture();
        }
        catch (AggregateException e) when (e.InnerException is OculantException)
        {
            return (OculantException)e.InnerException;
        }
        catch (OculantException e)
        {
            return e;
        }
        throw new CheckFailed("no OculantException");
    }

    // The library's own answers, asked by declarations of the test's own
    // rather than through the binding.
    private static string LibraryName(int code)
    {
        return Library.Text(Library.oculant_error_name(code));
    }

    private static string LibraryMessage(int code)
    {
        string text = Library.Text(Library.oculant_error_message(code));
        Expect(text != null, "no message for " + code);
        return text;
    }

    // The library's text for an SDK code: the one it gives code 7, which it
    // does not name.
    private static string SdkText()
    {
        Equal(null, LibraryName(7), "the library's name for code 7");
        return LibraryMessage(7);
    }

    // The exception as the library describes `code`: its own code's name and
    // text, or for an SDK code (`fromSdk`) no name and the SDK's text, whatever
    // library code the number equals.
    private static void ExpectDescribed(int code, bool fromSdk, OculantException e, string what)
    {
        Equal(code, e.Code, what + ": the exception's code");
        Equal(fromSdk, e.FromSdk, what + ": FromSdk");
        string name = fromSdk ? null : LibraryName(code);
        Expect(fromSdk || name != null, what + ": the library names no code " + code);
        Equal(name, e.Name, what + ": the exception's name");
        string description = fromSdk ? SdkText() : LibraryMessage(code);
        Equal(description, e.Description, what + ": the exception's description");
        Expect(e.Description.Length > 0, what + ": an empty description");
        // An unhandled one shows only its message: the code must be in it.
        string detail = e is SdkHungException ? ", " + ((SdkHungException)e).SdkCall : "";
        Equal(description + " (error " + code + detail + ")", e.Message, what + ": the exception's message");
        if (fromSdk)
        {
            // An SDK number that equals a library code is none of its subclasses.
            Equal(typeof(OculantException), e.GetType(), what + ": the exception's type");
            Expect(code != ErrorCodes.Timeout || !e.Message.Contains(LibraryMessage(ErrorCodes.Timeout)),
                   what + ": the SDK's " + code + " described as a time-out: " + e.Message);
        }
    }

    private static OculantException ExpectFailure(int code, bool fromSdk, Action capture, string what)
    {
        OculantException e = Thrown(capture);
        ExpectDescribed(code, fromSdk, e, what);
        return e;
    }

    private static T Await<T>(Task<T> task)
    {
        Expect(task.Wait(Deadline) || task.IsCompleted, "the capture did not end within " + Deadline);
        return task.Result;
    }

    private static void ExpectDisposed(Action call, string what)
    {
        try
        {
            call();
        }
        catch (ObjectDisposedException)
        {
            return;
        }
        throw new CheckFailed(what + " on a disposed reader: no ObjectDisposedException");
    }

    // A working camera completing inside the enroll call, no image left from
    // an earlier check, and a new reader brought up on it: a reader keeps its
    // last code, so each check starts with one of its own.
    private static void Prepare()
    {
        reader.Dispose();
        reader = new IrisReader();
        Sim.SySim_Reset();
        Sim.SySim_SetCompletion(Sim.CompletionInline, 0);
        if (Directory.Exists(ImagesFolder))
        {
            foreach (string file in Directory.GetFiles(ImagesFolder))
            {
                File.Delete(file);
            }
        }
        reader.Init(0);
    }

    // What the library hands out in UTF-8, for comparison with the UTF-16
    // path the binding reads.
    private static string Utf8Path(IrisReader r, EyeMode eye)
    {
        return r.WithNativeHandle(handle => {
            ulong length = NativeMethods.oculant_image_path_utf8(handle, (int)eye, null, UIntPtr.Zero).ToUInt64();
            if (length == 0)
            {
                return null;
            }
            var buffer = new byte[length + 1];
            Equal(length,
                  NativeMethods.oculant_image_path_utf8(handle, (int)eye, buffer, new UIntPtr((ulong)buffer.Length))
                      .ToUInt64(),
                  "UTF-8 length asked again");
            return new UTF8Encoding(false, true).GetString(buffer, 0, (int)length);
        });
    }

    private static void ExpectImage(string expected, string actual, EyeMode eye, string what)
    {
        Equal(expected, actual, what);
        string utf8 = Utf8Path(reader, eye);
        Equal(expected, utf8, what + " (the library's UTF-8 text)");
        if (expected != null)
        {
            Expect(File.Exists(actual), what + ": no file at " + actual);
            Expect(new FileInfo(actual).Length > 0, what + ": an empty file at " + actual);
        }
    }

    private delegate CaptureResult Runner(EyeMode mode, int timeoutSec);

    private static readonly KeyValuePair<string, Runner>[] Runners = {
        new KeyValuePair<string, Runner>("Collect", (m, t) => reader.Collect(m, t)),
        new KeyValuePair<string, Runner>("CollectAsync", (m, t) => Await(reader.CollectAsync(m, t))),
        new KeyValuePair<string, Runner>("CollectAsync with a TimeSpan",
                                         (m, t) => Await(reader.CollectAsync(m, TimeSpan.FromSeconds(Math.Max(t, 0))))),
    };

    private static void CheckEnvironment()
    {
        Check("the test folder is the mono copy's, named " + FolderName, () => {
            Equal(FolderName, Path.GetFileName(folder), "the folder's name");
            Equal(Path.Combine(folder, "mono"), Process.GetCurrentProcess().MainModule.FileName,
                  "the host executable");
        });
        Check("the camera's call record has the C layout", () => {
            Equal(32, Marshal.SizeOf(typeof(Sim.Arg)), "SySimArg's size");
            Equal(128, Marshal.SizeOf(typeof(Sim.Call)), "SySimCall's size");
        });
    }

    private static void CheckVersion(string expected)
    {
        Check("the loaded library's version is the project's " + expected, () => {
            string[] parts = expected.Split('.');
            Equal(3, parts.Length, "the expected version's parts");
            int number = int.Parse(parts[0]) * 10000 + int.Parse(parts[1]) * 100 + int.Parse(parts[2]);
            Equal(number, IrisReader.Version, "Version");
            Equal(expected, IrisReader.VersionString, "VersionString");
        });
        Check("each of the library's codes has its own message; the SDK's share one", () => {
            var own = new List<int>(OwnCodes().Values);
            var texts = new HashSet<string>();
            foreach (int code in own)
            {
                string text = IrisReader.ErrorMessage(code);
                Equal(LibraryMessage(code), text, "ErrorMessage(" + code + ")");
                Expect(text.Length > 0, "no message for " + code);
                texts.Add(text);
            }
            Equal(own.Count, texts.Count, "distinct messages");
            string sdk = IrisReader.ErrorMessage(7);
            Expect(!texts.Contains(sdk), "an SDK code described as one of the library's");
            Equal(sdk, IrisReader.ErrorMessage(4), "code 4's message");
        });
        Check("ErrorCodes holds every code the library names, by the library's names", () => {
            Dictionary<string, int> own = OwnCodes();
            foreach (KeyValuePair<string, int> code in own)
            {
                string name = code.Value == 0 ? "OCULANT_OK" : "OCULANT_ERR_" + UpperSnake(code.Key);
                Equal(name, LibraryName(code.Value), "the library's name of ErrorCodes." + code.Key);
                Equal(name, IrisReader.ErrorName(code.Value), "ErrorName(ErrorCodes." + code.Key + ")");
            }
            // Every code the library names, in and around its range.
            var named = new SortedSet<int>();
            for (int code = -100; code <= 50200; ++code)
            {
                if (LibraryName(code) != null)
                {
                    named.Add(code);
                }
            }
            Equal(string.Join(" ", named), string.Join(" ", new SortedSet<int>(own.Values)),
                  "the codes the library names, against ErrorCodes");
            Equal("OCULANT_ERR_SDK_FAILED", IrisReader.ErrorName(50010), "ErrorName(50010)");
            Equal("OCULANT_ERR_NOT_INITIALISED", IrisReader.ErrorName(ErrorCodes.NotInitialised),
                  "ErrorName(NotInitialised)");
            Equal(null, IrisReader.ErrorName(7), "ErrorName(7), an SDK code");
            Equal(null, IrisReader.ErrorName(int.MaxValue), "ErrorName(int.MaxValue), an SDK code");
        });
    }

    // ErrorCodes' constants by name.
    private static Dictionary<string, int> OwnCodes()
    {
        var codes = new Dictionary<string, int>();
        foreach (System.Reflection.FieldInfo field in typeof(ErrorCodes).GetFields(
                     System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.Static))
        {
            if (field.IsLiteral && field.FieldType == typeof(int))
            {
                codes.Add(field.Name, (int)field.GetRawConstantValue());
            }
        }
        return codes;
    }

    // "NotInitialised" as the header spells it, "NOT_INITIALISED".
    private static string UpperSnake(string pascal)
    {
        var text = new StringBuilder();
        foreach (char c in pascal)
        {
            if (char.IsUpper(c) && text.Length > 0)
            {
                text.Append('_');
            }
            text.Append(char.ToUpperInvariant(c));
        }
        return text.ToString();
    }

    private static void CheckInit(int longBytes)
    {
        // Mono widens an int argument as a long would be, so only the
        // declaration itself shows a wrong width.
        Check("oculant_init is declared with C long's " + longBytes + " bytes", () => {
            string name = NativeMethods.LongIs32Bits ? "oculant_init_long32" : "oculant_init_longptr";
            System.Reflection.MethodInfo init = typeof(NativeMethods).GetMethod(
                name, System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            Expect(init != null, "no declaration " + name);
            Equal(longBytes, Marshal.SizeOf(init.GetParameters()[1].ParameterType), name + "'s value");
        });
        // A value the wrong width of C long would cut or leave garbage above.
        foreach (int value in new[] { 0, -2, int.MaxValue, int.MinValue })
        {
            Check("Init(" + value + ") reaches the camera as " + value, () => {
                Sim.SySim_Reset();
                reader.Init(value);
                List<Sim.Call> inits = Sim.Calls().FindAll(c => c.NameText == "Sykean_InitIris");
                Equal(1, inits.Count, "Sykean_InitIris calls recorded by the camera the test scripts");
                Equal((long)value, inits[0].Arg0.Value, "the value the camera received");
            });
        }
        Check("Init refused by the camera throws its code", () => {
            Sim.SySim_Reset();
            Sim.SySim_SetNextResult("Sykean_InitIris", -5);
            ExpectFailure(5, true, () => reader.Init(0), "Init");
            Equal(5, reader.LastError, "LastError");
            Equal(true, reader.LastErrorFromSdk, "LastErrorFromSdk");
        });
    }

    private static void CheckCaptures()
    {
        string left = Path.Combine(ImagesFolder, LeftName);
        string right = Path.Combine(ImagesFolder, RightName);
        foreach (KeyValuePair<string, Runner> runner in Runners)
        {
            foreach (EyeMode mode in new[] { EyeMode.Left, EyeMode.Right, EyeMode.Both })
            {
                Check(runner.Key + "(" + mode + ") gives the paths of the eyes it took, whole", () => {
                    Prepare();
                    CaptureResult result = runner.Value(mode, 5);
                    bool takesLeft = mode != EyeMode.Right;
                    bool takesRight = mode != EyeMode.Left;
                    ExpectImage(takesLeft ? left : null, result.LeftImagePath, EyeMode.Left, "LeftImagePath");
                    ExpectImage(takesRight ? right : null, result.RightImagePath, EyeMode.Right, "RightImagePath");
                    Equal(0, reader.LastError, "LastError");
                });
            }
        }
    }

    private struct FailureCase
    {
        public string Name;
        public Action Script;
        public EyeMode Mode;
        public int TimeoutSec;
        public int Code;
        public bool FromSdk;
    }

    private static void CheckFailures()
    {
        FailureCase[] cases = {
            new FailureCase { Name = "a failed completion (status -7)", Script = () => Sim.SySim_SetStatus(-7),
                              Mode = EyeMode.Both, TimeoutSec = 5, Code = 7, FromSdk = true },
            new FailureCase { Name = "no completion within 1 s",
                              Script = () => Sim.SySim_SetCompletion(Sim.CompletionNever, 0),
                              Mode = EyeMode.Left, TimeoutSec = 1, Code = ErrorCodes.Timeout },
            new FailureCase { Name = "eye mode 9", Script = () => {}, Mode = (EyeMode)9, TimeoutSec = 5,
                              Code = ErrorCodes.EyeMode },
            new FailureCase { Name = "eye mode 0", Script = () => {}, Mode = (EyeMode)0, TimeoutSec = 5,
                              Code = ErrorCodes.EyeMode },
            new FailureCase { Name = "the right image missing",
                              Script = () => Sim.SySim_SetEyeImages(Sim.ImagesBmp, Sim.ImagesNone),
                              Mode = EyeMode.Both, TimeoutSec = 5, Code = ErrorCodes.ImageFile },
            new FailureCase { Name = "the enroll call refused (-3)",
                              Script = () => Sim.SySim_SetResult("Sykean_EnrollRightIris", -3),
                              Mode = EyeMode.Right, TimeoutSec = 5, Code = 3, FromSdk = true },
            // Failures the SDK gives no code for.
            new FailureCase { Name = "a failed completion without a code (status 0)",
                              Script = () => Sim.SySim_SetStatus(0), Mode = EyeMode.Both, TimeoutSec = 5,
                              Code = ErrorCodes.SdkFailed },
            new FailureCase { Name = "the enroll call refused without a code (0)",
                              Script = () => Sim.SySim_SetResult("Sykean_EnrollLeftIris", 0),
                              Mode = EyeMode.Left, TimeoutSec = 5, Code = ErrorCodes.SdkFailed },
            // SDK numbers that equal library codes: no time-out, no hung call,
            // no stop, whatever the number.
            new FailureCase { Name = "a failed completion with the SDK's -50003",
                              Script = () => Sim.SySim_SetStatus(-ErrorCodes.Timeout), Mode = EyeMode.Both,
                              TimeoutSec = 5, Code = ErrorCodes.Timeout, FromSdk = true },
            new FailureCase { Name = "the enroll call refused with the SDK's -50007",
                              Script = () => Sim.SySim_SetResult("Sykean_EnrollRightIris", -ErrorCodes.SdkHung),
                              Mode = EyeMode.Right, TimeoutSec = 5, Code = ErrorCodes.SdkHung, FromSdk = true },
            new FailureCase { Name = "a failed completion with the SDK's -50009",
                              Script = () => Sim.SySim_SetStatus(-ErrorCodes.Stopped), Mode = EyeMode.Left,
                              TimeoutSec = 5, Code = ErrorCodes.Stopped, FromSdk = true },
        };
        foreach (KeyValuePair<string, Runner> runner in Runners)
        {
            foreach (FailureCase c in cases)
            {
                Check(runner.Key + " on " + c.Name + " throws code " + c.Code + (c.FromSdk ? ", the SDK's" : ""),
                      () => {
                          Prepare();
                          runner.Value(EyeMode.Both, 5);
                          c.Script();
                          ExpectFailure(c.Code, c.FromSdk, () => runner.Value(c.Mode, c.TimeoutSec), runner.Key);
                          // Codes are per thread: CollectAsync's capture ran on
                          // a thread of its own, so this one recorded none.
                          bool here = runner.Key == "Collect";
                          Equal(here ? c.Code : 0, reader.LastError, "LastError");
                          Equal(here && c.FromSdk, reader.LastErrorFromSdk, "LastErrorFromSdk");
                          Equal(c.Code, reader.ReaderLastError, "ReaderLastError");
                          if (here)
                          {
                              ExpectDescribed(c.Code, c.FromSdk, reader.LastFailure, "LastFailure");
                          }
                          else
                          {
                              Equal(null, reader.LastFailure, "LastFailure");
                          }
                          Equal(null, Utf8Path(reader, EyeMode.Left), "the earlier capture's left path");
                          Equal(null, Utf8Path(reader, EyeMode.Right), "the earlier capture's right path");
                      });
            }
        }

        Check("a second reader while the first exists is refused with NotActive, making no SDK call; " +
                  "it takes over once the first is disposed",
              () => {
                  Prepare();
                  int from = Sim.SySim_CallCount();
                  var second = new IrisReader();
                  try
                  {
                      ExpectFailure(ErrorCodes.NotActive, false, () => second.Init(0), "Init on the second");
                      ExpectFailure(ErrorCodes.NotActive, false, () => second.Collect(EyeMode.Left, 5),
                                    "Collect on the second");
                      ExpectFailure(ErrorCodes.NotActive, false, () => Await(second.CollectAsync(EyeMode.Left, 5)),
                                    "CollectAsync on the second");
                      Equal(ErrorCodes.NotActive, second.LastError, "the second's LastError");
                      Equal(0, Sim.Calls(from).Count, "calls that reached the camera");
                      Equal(Path.Combine(ImagesFolder, LeftName), reader.Collect(EyeMode.Left, 5).LeftImagePath,
                            "the first reader's capture meanwhile");
                      reader.Dispose();
                      second.Init(0);
                      Equal(Path.Combine(ImagesFolder, RightName), second.Collect(EyeMode.Right, 5).RightImagePath,
                            "the second reader's capture once the first was disposed");
                  }
                  finally
                  {
                      // The next check's Prepare disposes it.
                      reader.Dispose();
                      reader = second;
                  }
              });
    }

    private delegate Task<CaptureResult> Starter(IrisReader r, EyeMode mode, int timeoutSec);

    // The two ways a capture runs beside the caller.
    private static readonly KeyValuePair<string, Starter>[] Starts = {
        new KeyValuePair<string, Starter>("Collect on a thread of the test's", (r, mode, timeoutSec) => {
            var done = new TaskCompletionSource<CaptureResult>();
            var thread = new Thread(() => {
                try
                {
                    done.SetResult(r.Collect(mode, timeoutSec));
                }
                catch (Exception e)
                {
                    done.SetException(e);
                }
            });
            thread.Start();
            return done.Task;
        }),
        new KeyValuePair<string, Starter>("CollectAsync", (r, mode, timeoutSec) => r.CollectAsync(mode, timeoutSec)),
        new KeyValuePair<string, Starter>("CollectAsync with a TimeSpan and a token",
                                          (r, mode, timeoutSec) => r.CollectAsync(mode, TimeSpan.FromSeconds(timeoutSec),
                                                                                  new CancellationTokenSource().Token)),
    };

    // The result of a capture that must succeed; its fault, if any, as the reason.
    private static CaptureResult Succeeded(Task<CaptureResult> capture)
    {
        try
        {
            Expect(capture.Wait(Deadline), "the capture did not end within " + Deadline);
        }
        catch (AggregateException e)
        {
            throw new CheckFailed("the capture faulted: " + e.InnerException.GetType().Name + ": " +
                                  e.InnerException.Message);
        }
        return capture.Result;
    }

    // Waits for a capture left running by a failed check, so that it does
    // not run into the next one; its outcome was judged, or is moot.
    private static void Drain(Task<CaptureResult> capture)
    {
        try
        {
            capture.Wait(Deadline);
        }
        catch (AggregateException)
        {
        }
    }

    // The binding's report in the header's order.
    private static double[] Measures(Quality q)
    {
        return new[] {
            q.Overall, q.UsableIrisArea, q.IrisScleraContrast, q.IrisPupilContrast, q.PupilBoundaryCircularity,
            q.GreyScaleUtilisation, q.IrisDiameter, q.PupilIrisRatio, q.IrisPupilConcentricity, q.MarginAdequacy,
            q.Sharpness, q.Pupil.X, q.Pupil.Y, q.Pupil.Radius, q.Iris.X, q.Iris.Y, q.Iris.Radius,
        };
    }

    private struct NoImageCase
    {
        public string Name;
        public Action Capture;
        public EyeMode Eye;
    }

    private static void CheckQuality()
    {
        Check("the quality report has the C layout, its size set", () => {
            int size = IntPtr.Size + Library.QualityMeasures * sizeof(double);
            Equal(size, Marshal.SizeOf(typeof(NativeQuality)), "NativeQuality's size");
            Equal((ulong)size, NativeQuality.New().Size.ToUInt64(), "the size a report is handed with");
            Equal(IntPtr.Size, Marshal.OffsetOf(typeof(NativeQuality), "Overall").ToInt32(), "overall's offset");
            Equal(size - sizeof(double), Marshal.OffsetOf(typeof(NativeQuality), "IrisRadius").ToInt32(),
                  "iris_radius's offset");
        });

        Check("after a capture of both eyes each eye's CaptureQuality is ImageQuality of its path, " +
                  "the library's numbers, overall 60 to 100",
              () => {
                  Prepare();
                  CaptureResult images = reader.Collect(EyeMode.Both, 5);
                  foreach (var eye in new[] {
                               new KeyValuePair<EyeMode, string>(EyeMode.Left, images.LeftImagePath),
                               new KeyValuePair<EyeMode, string>(EyeMode.Right, images.RightImagePath),
                           })
                  {
                      Quality report = reader.CaptureQuality(eye.Key);
                      Expect(report.Equals(IrisReader.ImageQuality(eye.Value)),
                             eye.Key + ": CaptureQuality " + report + " is not ImageQuality of " + eye.Value);
                      double[] library = Library.Measures(eye.Value);
                      Expect(library != null, eye.Key + ": the library gives no report of " + eye.Value);
                      Equal(string.Join(" ", library), string.Join(" ", Measures(report)),
                            eye.Key + ": the measures, in the header's order");
                      Expect(report.Overall >= 60 && report.Overall <= 100,
                             eye.Key + ": the camera's default eye scored " + report.Overall);
                      Expect(report.Pupil.Radius > 0 && report.Pupil.Radius < report.Iris.Radius,
                             eye.Key + ": pupil " + report.Pupil + " inside iris " + report.Iris);
                  }
                  Equal(0, reader.LastError, "LastError");
              });

        NoImageCase[] noImage = {
            new NoImageCase { Name = "the left eye before a capture", Capture = () => {}, Eye = EyeMode.Left },
            new NoImageCase { Name = "the right eye before a capture", Capture = () => {}, Eye = EyeMode.Right },
            new NoImageCase { Name = "the right eye after a capture of the left",
                              Capture = () => reader.Collect(EyeMode.Left, 5), Eye = EyeMode.Right },
            new NoImageCase { Name = "the left eye after a capture of the right",
                              Capture = () => reader.Collect(EyeMode.Right, 5), Eye = EyeMode.Left },
            new NoImageCase { Name = "the left eye after a failed capture", Eye = EyeMode.Left, Capture = () => {
                reader.Collect(EyeMode.Both, 5);
                Sim.SySim_SetStatus(-7);
                ExpectFailure(7, true, () => reader.Collect(EyeMode.Both, 5), "the failed capture");
            } },
        };
        foreach (NoImageCase c in noImage)
        {
            Check("CaptureQuality of " + c.Name + " throws ImageFile, LastError unchanged", () => {
                Prepare();
                c.Capture();
                int recorded = reader.LastError;
                ExpectFailure(ErrorCodes.ImageFile, false, () => reader.CaptureQuality(c.Eye), "CaptureQuality");
                Equal(recorded, reader.LastError, "LastError");
            });
        }

        foreach (EyeMode eye in new[] { (EyeMode)0, EyeMode.Both, (EyeMode)9, (EyeMode)(-1) })
        {
            Check("CaptureQuality((EyeMode)" + (int)eye + ") throws EyeMode", () => {
                // After a capture of both eyes: an eye taken wrongly would have an image.
                Prepare();
                reader.Collect(EyeMode.Both, 5);
                ExpectFailure(ErrorCodes.EyeMode, false, () => reader.CaptureQuality(eye), "CaptureQuality");
            });
        }

        // In the folder whose name is not ASCII: a file the library found by
        // a mangled path would be missing to it, so ImageFormat shows that
        // the path came whole, and Argument a report whose size was unset.
        string files = Path.Combine(folder, "quality files");
        var contents = new[] {
            new KeyValuePair<string, byte[]>("missing.bmp", null),
            new KeyValuePair<string, byte[]>("empty.bmp", new byte[0]),
            new KeyValuePair<string, byte[]>("empty \u00e9\u8868\U0001F441.bmp", new byte[0]),
            new KeyValuePair<string, byte[]>("a header cut short.bmp", new byte[] { 0x42, 0x4D, 0, 0, 0, 0, 0, 0 }),
            new KeyValuePair<string, byte[]>("no bitmap.bmp", Encoding.ASCII.GetBytes("GIF89a" + new string(' ', 64))),
        };
        foreach (KeyValuePair<string, byte[]> file in contents)
        {
            int code = file.Value == null ? ErrorCodes.ImageFile : ErrorCodes.ImageFormat;
            Check("ImageQuality of " + (file.Value == null ? "a missing file" : file.Key) + " throws code " + code,
                  () => {
                      Directory.CreateDirectory(files);
                      string path = Path.Combine(files, file.Key);
                      if (file.Value != null)
                      {
                          File.WriteAllBytes(path, file.Value);
                      }
                      try
                      {
                          ExpectFailure(code, false, () => IrisReader.ImageQuality(path), "ImageQuality");
                      }
                      finally
                      {
                          File.Delete(path);
                      }
                  });
        }

        Check("ImageQuality refuses a null path and one holding a NUL", () => {
            try
            {
                IrisReader.ImageQuality(null);
                throw new CheckFailed("ImageQuality(null) returned");
            }
            catch (ArgumentNullException)
            {
            }
            try
            {
                // Not Path.Combine, which may refuse the NUL itself.
                IrisReader.ImageQuality(folder + Path.DirectorySeparatorChar + "a\0b.bmp");
                throw new CheckFailed("ImageQuality of a path holding a NUL returned");
            }
            catch (ArgumentException e) when (!(e is ArgumentNullException))
            {
            }
        });
    }

    // A capture the camera would end only after a minute, on a thread of its
    // own: while it blocks, another capture is refused; Stop ends it.
    private static void CheckStop()
    {
        foreach (var start in Starts)
        {
            Check("Stop from another thread ends " + start.Key + " with the camera's stopped status", () => {
                Prepare();
                Sim.SySim_SetCompletion(Sim.CompletionAsync, 60000);
                int from = Sim.SySim_CallCount();
                Task<CaptureResult> capture = start.Value(reader, EyeMode.Both, 60);
                try
                {
                    Expect(Sim.WaitForCall("Sykean_EnrollBothIris", from, Deadline),
                           "the camera received no enroll call");
                    Expect(!capture.IsCompleted, "the capture ended before the camera completed");
                    ExpectFailure(ErrorCodes.Busy, false, () => reader.Collect(EyeMode.Left, 1), "a second capture");
                    Expect(reader.Stop(), "Stop not accepted");
                    ExpectFailure(-Sim.StatusStopped, true, () => Await(capture), "the stopped capture");
                    // The capture's code is its thread's; this one's is the refusal's.
                    Equal(ErrorCodes.Busy, reader.LastError, "LastError");
                    Equal(-Sim.StatusStopped, reader.ReaderLastError, "ReaderLastError");
                }
                finally
                {
                    // A failed check leaves no capture running into the next one.
                    reader.Stop();
                    Drain(capture);
                }
            });
        }
    }

    private static void CheckStopAndCleanUp()
    {
        Func<bool> stop = () => reader.Stop();
        Func<bool> cleanUp = () => reader.CleanUp();
        var cases = new[] {
            new { Name = "Stop accepted", Refuse = (string)null, Refusal = 0, Call = stop, Result = true, Code = 0,
                  FromSdk = false },
            new { Name = "Stop refused (-9)", Refuse = "Sykean_Stop", Refusal = -9, Call = stop, Result = false,
                  Code = 9, FromSdk = true },
            new { Name = "Stop refused without a code (0)", Refuse = "Sykean_Stop", Refusal = 0, Call = stop,
                  Result = false, Code = ErrorCodes.SdkFailed, FromSdk = false },
            new { Name = "Stop refused with the SDK's -50003", Refuse = "Sykean_Stop", Refusal = -ErrorCodes.Timeout,
                  Call = stop, Result = false, Code = ErrorCodes.Timeout, FromSdk = true },
            new { Name = "CleanUp closed", Refuse = (string)null, Refusal = 0, Call = cleanUp, Result = true, Code = 0,
                  FromSdk = false },
            new { Name = "CleanUp with 2 from the camera", Refuse = "Sykean_CloseIris", Refusal = 2, Call = cleanUp,
                  Result = false, Code = ErrorCodes.SdkFailed, FromSdk = false },
            new { Name = "CleanUp with 0 from the camera", Refuse = "Sykean_CloseIris", Refusal = 0, Call = cleanUp,
                  Result = false, Code = ErrorCodes.SdkFailed, FromSdk = false },
            new { Name = "CleanUp refused (-6)", Refuse = "Sykean_CloseIris", Refusal = -6, Call = cleanUp,
                  Result = false, Code = 6, FromSdk = true },
        };
        foreach (var c in cases)
        {
            Check(c.Name + " returns " + c.Result + ", LastError " + c.Code + (c.FromSdk ? ", the SDK's" : ""), () => {
                Prepare();
                if (c.Refuse != null)
                {
                    Expect(Sim.SySim_SetNextResult(c.Refuse, c.Refusal) != 0, "unknown operation " + c.Refuse);
                }
                Equal(c.Result, c.Call(), "the result");
                Equal(c.Code, reader.LastError, "LastError");
                Equal(c.FromSdk, reader.LastErrorFromSdk, "LastErrorFromSdk");
                Equal(c.Code, reader.ReaderLastError, "ReaderLastError");
                if (c.Code == 0)
                {
                    Equal(null, reader.LastFailure, "LastFailure");
                }
                else
                {
                    ExpectDescribed(c.Code, c.FromSdk, reader.LastFailure, "LastFailure");
                }
                if (c.Code == ErrorCodes.SdkFailed)
                {
                    Equal("OCULANT_ERR_SDK_FAILED", reader.LastFailure.Name, "LastFailure.Name");
                }
            });
        }
    }

    // Polls `condition` until it holds; false at the deadline.
    private static bool WaitUntil(Func<bool> condition, TimeSpan deadline)
    {
        var clock = Stopwatch.StartNew();
        while (!condition())
        {
            if (clock.Elapsed >= deadline)
            {
                return false;
            }
            Thread.Sleep(1);
        }
        return true;
    }

    // The library reads the call bound from the process's environment at
    // each call; mono sets the native one. Unset again afterwards.
    private static void WithBound(string value, Action body)
    {
        Environment.SetEnvironmentVariable(BoundVariable, value);
        try
        {
            body();
        }
        finally
        {
            Environment.SetEnvironmentVariable(BoundVariable, null);
        }
    }

    private static T Expected<T>(OculantException e, string what) where T : OculantException
    {
        var typed = e as T;
        if (typed == null)
        {
            throw new CheckFailed(what + ": " + e.GetType().Name + " (" + e.Message + "), not " + typeof(T).Name);
        }
        return typed;
    }

    private static void CheckCallBound()
    {
        var settings = new[] {
            new { Value = (string)null, Bound = 30000 }, new { Value = "500", Bound = 500 },
            new { Value = "100", Bound = 100 },          new { Value = "3600000", Bound = 3600000 },
            new { Value = "99", Bound = -1 },            new { Value = "3600001", Bound = -1 },
            new { Value = "abc", Bound = -1 },           new { Value = "+500", Bound = -1 },
            new { Value = " 500", Bound = -1 },          new { Value = "500ms", Bound = -1 },
        };
        Check("SdkCallTimeoutMs is the bound the setting holds now, -1 for one that is none", () => {
            foreach (var setting in settings)
            {
                WithBound(setting.Value,
                          () => Equal(setting.Bound, IrisReader.SdkCallTimeoutMs,
                                      BoundVariable + "=" + (setting.Value ?? "(unset)")));
            }
        });

        Check("a setting that is no bound fails Init, Collect and Stop at once with SettingException, " +
                  "making no SDK call",
              () => {
                  Prepare();
                  int from = Sim.SySim_CallCount();
                  WithBound("abc", () => {
                      var calls = new KeyValuePair<string, Action>[] {
                          new KeyValuePair<string, Action>("Collect", () => reader.Collect(EyeMode.Both, 5)),
                          new KeyValuePair<string, Action>("CollectAsync",
                                                           () => Await(reader.CollectAsync(EyeMode.Left, 5))),
                          new KeyValuePair<string, Action>("Init", () => reader.Init(0)),
                      };
                      foreach (var call in calls)
                      {
                          Expected<SettingException>(Thrown(call.Value), call.Key);
                          ExpectFailure(ErrorCodes.Setting, false, call.Value, call.Key);
                      }
                      Equal(false, reader.Stop(), "Stop");
                      Equal(ErrorCodes.Setting, reader.LastError, "LastError after Stop");
                      Equal(false, reader.CleanUp(), "CleanUp");
                  });
                  Equal(0, Sim.Calls(from).Count, "calls that reached the camera");
                  Equal("OCULANT_SDK_CALL_TIMEOUT_MS", SettingException.Variable, "the variable named");
                  Expect(IrisReader.ErrorMessage(ErrorCodes.Setting).Contains(SettingException.Variable),
                         "the description does not name " + SettingException.Variable);
                  // Unset again, the same reader captures.
                  Equal(Path.Combine(ImagesFolder, LeftName), reader.Collect(EyeMode.Left, 5).LeftImagePath,
                        "the capture with the setting unset");
              });

        foreach (KeyValuePair<string, Runner> runner in Runners)
        {
            Check(runner.Key + " on an enroll call the camera holds throws SdkHungException naming it, " +
                      "at the " + HeldBoundMs + " ms bound; until the call returns only Stop reaches the camera",
                  () => {
                      Prepare();
                      Expect(Sim.SySim_SetHang("Sykean_EnrollBothIris", -1, -1) != 0, "SySim_SetHang refused");
                      try
                      {
                          WithBound(HeldBoundMs.ToString(), () => HeldEnroll(runner.Value));
                      }
                      finally
                      {
                          // However the check went, no call stays held into the next.
                          Sim.SySim_ReleaseHang();
                          WaitUntil(() => !IrisReader.SdkStuck, Deadline);
                      }
                      Expect(!IrisReader.SdkStuck, "the SDK still stuck once the camera returned the held call");
                      // The held call returned: the reader works again.
                      CaptureResult result = reader.Collect(EyeMode.Both, 5);
                      Equal(Path.Combine(ImagesFolder, RightName), result.RightImagePath,
                            "RightImagePath once the call returned");
                  });
        }

        foreach (var start in Starts)
        {
            Check("Stop while " + start.Key + " sends its documents: CaptureStoppedException, no enroll call", () => {
                Prepare();
                int from = Sim.SySim_CallCount();
                // The capture's first SDK call, held until the stop is in.
                Expect(Sim.SySim_SetHang("Sykean_SetCameraParams", -1, 1) != 0, "SySim_SetHang refused");
                Task<CaptureResult> capture = start.Value(reader, EyeMode.Both, 20);
                try
                {
                    Equal(1, Sim.SySim_WaitHeld(1, (int)Deadline.TotalMilliseconds), "the document call held");
                    Expect(reader.Stop(), "Stop not accepted");
                    Sim.SySim_ReleaseHang();
                    Expected<CaptureStoppedException>(Thrown(() => Await(capture)), "the stopped capture");
                    ExpectFailure(ErrorCodes.Stopped, false, () => Await(capture), "the stopped capture");
                    Equal(ErrorCodes.Stopped, reader.ReaderLastError, "ReaderLastError");
                    Equal(0, reader.LastError, "LastError of the thread whose Stop was accepted");
                    Expect(!Sim.Calls(from).Exists(c => c.NameText.StartsWith("Sykean_Enroll")),
                           "the stopped capture made an enroll call");
                }
                finally
                {
                    Sim.SySim_ReleaseHang();
                    reader.Stop();
                    Drain(capture);
                }
            });
        }

        Check("a process whose enroll call the camera never returns (SYUIRIS_SIM_HANG) gives it up " +
                  "and still exits",
              () => {
                  string text = RunSelf("held-capture", info => {
                      info.EnvironmentVariables["SYUIRIS_SIM_HANG"] = "Sykean_EnrollBothIris";
                      info.EnvironmentVariables.Remove("SYUIRIS_SIM_HANG_MS");
                      info.EnvironmentVariables.Remove("SYUIRIS_SIM_HANG_CALLS");
                      info.EnvironmentVariables[BoundVariable] = HeldBoundMs.ToString();
                  });
                  string[] words = text.Split(' ');
                  Equal(3, words.Length, "the process's report <" + text + ">");
                  Equal("Sykean_EnrollBothIris", words[0], "the SDK call named");
                  Equal("1", words[2], "calls still held as the process ended");
                  long elapsed = long.Parse(words[1]);
                  Expect(elapsed >= HeldBoundMs && elapsed < HeldBoundMs + BoundMarginMs,
                         "given up after " + elapsed + " ms, not at the " + HeldBoundMs + " ms bound");
              });

        // Each check of this process runs after an Init, so the captures before
        // any run in a process of their own.
        Check("a capture before any Init in the process fails at once with NotInitialised, making no SDK call",
              () => {
                  string text = RunSelf("uninitialised-capture", info => {});
                  string[] lines = text.Split('\n');
                  Equal(3, lines.Length, "the process's report <" + text + ">");
                  foreach (string line in new[] { lines[0], lines[1] })
                  {
                      string[] words = line.Trim().Split(' ');
                      Equal(5, words.Length, "a capture's report <" + line + ">");
                      string what = words[0];
                      Equal(ErrorCodes.NotInitialised.ToString(), words[1], what + ": the code");
                      Equal("OCULANT_ERR_NOT_INITIALISED", words[2], what + ": the name");
                      Equal(LibraryName(ErrorCodes.NotInitialised), words[2], what + ": the library's name");
                      Equal("False", words[3], what + ": FromSdk");
                      long elapsed = long.Parse(words[4]);
                      Expect(elapsed < AtOnceMs, what + " took " + elapsed + " ms of its 20 s time-out");
                  }
                  Equal("calls 0", lines[2].Trim(), "the SDK calls the process made");
              });
    }

    // This program again, as a second process with `mode` and the environment
    // `script` leaves; its standard output, once it exited with 0.
    private static string RunSelf(string mode, Action<ProcessStartInfo> script)
    {
        var info = new ProcessStartInfo(Process.GetCurrentProcess().MainModule.FileName,
                                        "--debug \"" + typeof(OculantTest).Assembly.Location + "\" " + mode);
        info.UseShellExecute = false;
        info.RedirectStandardOutput = true;
        script(info);
        using (Process child = Process.Start(info))
        {
            Task<string> output = child.StandardOutput.ReadToEndAsync();
            if (!child.WaitForExit((int)Deadline.TotalMilliseconds))
            {
                child.Kill();
                throw new CheckFailed("the process did not exit within " + Deadline);
            }
            string text = Await(output).Trim();
            Equal(0, child.ExitCode, "the process's exit code (its output: " + text + ")");
            return text;
        }
    }

    // The second process of the check above: a reader that was never
    // initialised, as is every reader of the process. Prints "CALL CODE NAME
    // FROM_SDK ELAPSED_MS" for Collect and for CollectAsync, then "calls N",
    // the SDK calls the camera received.
    private static int UninitialisedCapture()
    {
        using (var r = new IrisReader())
        {
            var captures = new KeyValuePair<string, Action>[] {
                new KeyValuePair<string, Action>("Collect", () => r.Collect(EyeMode.Both, 20)),
                new KeyValuePair<string, Action>("CollectAsync", () => Await(r.CollectAsync(EyeMode.Both, 20))),
            };
            foreach (var capture in captures)
            {
                var clock = Stopwatch.StartNew();
                try
                {
                    capture.Value();
                    Console.WriteLine(capture.Key + " captured");
                    return 1;
                }
                catch (Exception e) when (e is OculantException || e.InnerException is OculantException)
                {
                    long elapsed = clock.ElapsedMilliseconds;
                    var failure = e as OculantException ?? (OculantException)e.InnerException;
                    Console.WriteLine(capture.Key + " " + failure.Code + " " + (failure.Name ?? "(none)") + " " +
                                      failure.FromSdk + " " + elapsed);
                }
            }
            // SySim_CallCount only reports: the camera keeps its default script.
            Console.WriteLine("calls " + Sim.SySim_CallCount());
            return 0;
        }
    }

    // A capture whose enroll call the camera holds, under the held bound.
    private static void HeldEnroll(Runner run)
    {
        var clock = Stopwatch.StartNew();
        OculantException e = Thrown(() => run(EyeMode.Both, 20));
        long elapsed = clock.ElapsedMilliseconds;
        SdkHungException hung = Expected<SdkHungException>(e, "the capture");
        Equal(ErrorCodes.SdkHung, hung.Code, "the exception's code");
        Equal("Sykean_EnrollBothIris", hung.SdkCall, "SdkCall");
        Equal(IrisReader.ErrorMessage(ErrorCodes.SdkHung), hung.Description, "the exception's description");
        Equal(hung.Description + " (error 50007, Sykean_EnrollBothIris)", hung.Message, "the exception's message");
        ExpectDescribed(ErrorCodes.SdkHung, false, hung, "the capture");
        Expect(elapsed >= HeldBoundMs, "given up after " + elapsed + " ms, before the bound");
        Expect(elapsed < HeldBoundMs + BoundMarginMs, "given up only after " + elapsed + " ms");
        Equal(ErrorCodes.SdkHung, reader.ReaderLastError, "ReaderLastError");
        Equal("Sykean_EnrollBothIris", reader.HungSdkCall, "HungSdkCall");
        Equal(1, Sim.SySim_HeldCalls(), "calls the camera still holds");
        Expect(IrisReader.SdkStuck, "SdkStuck false while the camera holds the call");

        // Every call that would reach the SDK is refused at once, but Stop.
        int from = Sim.SySim_CallCount();
        var refused = new KeyValuePair<string, Action>[] {
            new KeyValuePair<string, Action>("Collect", () => reader.Collect(EyeMode.Left, 5)),
            new KeyValuePair<string, Action>("Init", () => reader.Init(0)),
        };
        foreach (var call in refused)
        {
            var at = Stopwatch.StartNew();
            SdkHungException again = Expected<SdkHungException>(Thrown(call.Value), call.Key + " while stuck");
            Expect(at.ElapsedMilliseconds < HeldBoundMs, call.Key + " waited " + at.ElapsedMilliseconds + " ms");
            Equal("Sykean_EnrollBothIris", again.SdkCall, call.Key + ": the SDK call named");
        }
        Equal(false, reader.CleanUp(), "CleanUp while stuck");
        Equal(ErrorCodes.SdkHung, reader.LastError, "LastError after CleanUp");
        Equal(0, Sim.Calls(from).Count, "calls that reached the camera while it held one");
        Expect(reader.Stop(), "Stop, tried while stuck, not accepted");
        Expect(Sim.Calls(from).Exists(c => c.NameText == "Sykean_Stop"), "Stop did not reach the camera");
        Equal(1, Sim.SySim_HeldCalls(), "calls the camera still holds after Stop");
    }

    // The second process of the check above: the camera scripted by the
    // environment alone, as a host that never heard of the simulator. Prints
    // "SDK_CALL ELAPSED_MS HELD_CALLS" and ends with the call still held.
    private static int HeldCapture()
    {
        using (var r = new IrisReader())
        {
            r.Init(0);
            var clock = Stopwatch.StartNew();
            try
            {
                r.Collect(EyeMode.Both, 20);
            }
            catch (SdkHungException e)
            {
                // SySim_HeldCalls only reports: the environment's script stays.
                Console.WriteLine(e.SdkCall + " " + clock.ElapsedMilliseconds + " " + Sim.SySim_HeldCalls());
                return 0;
            }
            Console.WriteLine("captured");
            return 1;
        }
    }

    private static void CheckDispose()
    {
        Check("a disposed reader refuses every call; the next reader gets the camera's completions", () => {
            Prepare();
            reader.Dispose();
            reader.Dispose();
            ExpectDisposed(() => reader.Collect(EyeMode.Both, 1), "Collect");
            ExpectDisposed(() => reader.CollectAsync(EyeMode.Both, 1), "CollectAsync");
            ExpectDisposed(() => reader.Init(0), "Init");
            ExpectDisposed(() => reader.Stop(), "Stop");
            ExpectDisposed(() => reader.CleanUp(), "CleanUp");
            ExpectDisposed(() => { int unused = reader.LastError; }, "LastError");
            // Completions reach the first reader while it exists: the next
            // one captures only if the old reader was destroyed.
            Prepare();
            CaptureResult result = reader.Collect(EyeMode.Left, 2);
            Equal(Path.Combine(ImagesFolder, LeftName), result.LeftImagePath, "LeftImagePath");
            reader.Dispose();
            Equal(1, Sim.SySim_WaitIdle(10000), "the camera idle at the end");
        });
        // A capture the camera completes a second after its enroll call, and
        // Dispose once the camera has that call, or as soon as the capture
        // was started (CollectAsync's body may not have begun by then).
        var moments = new[] {
            new { Name = "once the camera has the enroll call", WaitForEnroll = true },
            new { Name = "at once", WaitForEnroll = false },
        };
        string left = Path.Combine(ImagesFolder, LeftName);
        string right = Path.Combine(ImagesFolder, RightName);
        foreach (var start in Starts)
        {
            foreach (var moment in moments)
            {
                if (!moment.WaitForEnroll && start.Key != "CollectAsync")
                {
                    // A Collect not yet entered is no call in flight.
                    continue;
                }
                Check("Dispose " + moment.Name + " during " + start.Key +
                      ": later calls refused, the capture succeeds, the next reader captures", () => {
                    Prepare();
                    Sim.SySim_SetCompletion(Sim.CompletionAsync, 1000);
                    int from = Sim.SySim_CallCount();
                    IrisReader old = reader;
                    Task<CaptureResult> capture = start.Value(old, EyeMode.Both, 10);
                    try
                    {
                        if (moment.WaitForEnroll)
                        {
                            Expect(Sim.WaitForCall("Sykean_EnrollBothIris", from, Deadline),
                                   "the camera received no enroll call");
                        }
                        old.Dispose();
                        Expect(!capture.IsCompleted, "Dispose waited for the capture, or the capture ended early");
                        ExpectDisposed(() => { int unused = old.LastError; }, "LastError");
                        ExpectDisposed(() => old.Stop(), "Stop");
                        ExpectDisposed(() => old.Collect(EyeMode.Left, 1), "Collect");
                        ExpectDisposed(() => old.CollectAsync(EyeMode.Left, 1), "CollectAsync");
                        ExpectDisposed(() => old.Init(0), "Init");
                        ExpectDisposed(() => old.CleanUp(), "CleanUp");
                        ExpectDisposed(() => old.CaptureQuality(EyeMode.Left), "CaptureQuality");
                        old.Dispose();
                        Expect(!Sim.Calls(from).Exists(c => c.NameText == "Sykean_Stop" ||
                                                            c.NameText == "Sykean_CloseIris"),
                               "a call on the disposed reader reached the camera");

                        CaptureResult result = Succeeded(capture);
                        Equal(left, result.LeftImagePath, "LeftImagePath");
                        Equal(right, result.RightImagePath, "RightImagePath");
                        Expect(File.Exists(left) && File.Exists(right), "the images are not there");
                    }
                    finally
                    {
                        Drain(capture);
                    }
                    // Completions reach a new reader only once the old one
                    // was destroyed: when the capture let it go.
                    Prepare();
                    CaptureResult next = reader.Collect(EyeMode.Right, 5);
                    Equal(right, next.RightImagePath, "the next reader's RightImagePath");
                    Equal(null, next.LeftImagePath, "the next reader's LeftImagePath");
                    Equal(1, Sim.SySim_WaitIdle(10000), "the camera idle at the end");
                });
            }
        }
    }

    // Whether the task ended as cancelled within the deadline.
    private static bool EndsCancelled(Task<CaptureResult> capture)
    {
        try
        {
            capture.Wait(Deadline);
        }
        catch (AggregateException e)
        {
            return e.InnerException is TaskCanceledException && capture.IsCanceled;
        }
        return false;
    }

    private static int CountOf(string name, int from)
    {
        return Sim.Calls(from).FindAll(c => c.NameText == name).Count;
    }

    private static void CheckCancellation()
    {
        Check("a token cancelled before CollectAsync starts no capture: the task is cancelled", () => {
            Prepare();
            reader.Init();
            int from = Sim.SySim_CallCount();
            var cancelled = new CancellationTokenSource();
            cancelled.Cancel();
            Expect(EndsCancelled(reader.CollectAsync(EyeMode.Both, TimeSpan.FromSeconds(5), cancelled.Token)),
                   "the task was not cancelled");
            Equal(0, Sim.SySim_CallCount() - from, "SDK calls made");
        });
        Check("cancelling while the documents are sent: no enroll call, the task is cancelled", () => {
            Prepare();
            reader.Init();
            int from = Sim.SySim_CallCount();
            Expect(Sim.SySim_SetHang("Sykean_SetIrisParams", -1, 1) == 1, "the hang was not set");
            var cancel = new CancellationTokenSource();
            Task<CaptureResult> capture = reader.CollectAsync(EyeMode.Both, TimeSpan.FromSeconds(60), cancel.Token);
            try
            {
                Expect(Sim.SySim_WaitHeld(1, (int)Deadline.TotalMilliseconds) == 1, "no call held");
                cancel.Cancel();
                Sim.SySim_ReleaseHang();
                Expect(EndsCancelled(capture), "the task was not cancelled: " + capture.Status);
                Equal(0, CountOf("Sykean_EnrollBothIris", from), "enroll calls");
            }
            finally
            {
                Sim.SySim_ReleaseHang();
                Drain(capture);
            }
        });
        Check("cancelling during the enrollment stops the camera and cancels the task", () => {
            Prepare();
            reader.Init();
            Sim.SySim_SetCompletion(Sim.CompletionAsync, 60000);
            int from = Sim.SySim_CallCount();
            var cancel = new CancellationTokenSource();
            Task<CaptureResult> capture = reader.CollectAsync(EyeMode.Both, TimeSpan.FromSeconds(60), cancel.Token);
            try
            {
                Expect(Sim.WaitForCall("Sykean_EnrollBothIris", from, Deadline), "the camera received no enroll call");
                Expect(!capture.IsCompleted, "the capture ended before the camera completed");
                cancel.Cancel();
                Expect(EndsCancelled(capture), "the task was not cancelled: " + capture.Status);
                Expect(CountOf("Sykean_Stop", from) >= 1, "no stop reached the camera");
            }
            finally
            {
                reader.Stop();
                Drain(capture);
            }
        });
        Check("cancelling after the capture completed changes nothing: its result stays, no stop is made", () => {
            Prepare();
            reader.Init();
            var cancel = new CancellationTokenSource();
            Task<CaptureResult> capture = reader.CollectAsync(EyeMode.Left, TimeSpan.FromSeconds(20), cancel.Token);
            CaptureResult result = Succeeded(capture);
            int from = Sim.SySim_CallCount();
            cancel.Cancel();
            Expect(result.LeftImagePath != null, "no left path");
            Equal(TaskStatus.RanToCompletion, capture.Status, "the task's status");
            Equal(0, CountOf("Sykean_Stop", from), "stops made by the late cancellation");
            Succeeded(reader.CollectAsync(EyeMode.Right, TimeSpan.FromSeconds(20)));
        });
        Check("cancelling when the camera refuses the stop: the capture's own time-out faults the task", () => {
            Prepare();
            reader.Init();
            Sim.SySim_SetResult("Sykean_Stop", -7);
            Sim.SySim_SetCompletion(Sim.CompletionNever, 0);
            int from = Sim.SySim_CallCount();
            var cancel = new CancellationTokenSource();
            Task<CaptureResult> capture = reader.CollectAsync(EyeMode.Both, TimeSpan.FromSeconds(1), cancel.Token);
            try
            {
                Expect(Sim.WaitForCall("Sykean_EnrollBothIris", from, Deadline), "the camera received no enroll call");
                cancel.Cancel();
                try
                {
                    capture.Wait(Deadline);
                    throw new CheckFailed("the capture succeeded");
                }
                catch (AggregateException e)
                {
                    var failure = e.InnerException as OculantException;
                    Expect(failure != null && failure.Code == ErrorCodes.Timeout,
                           "not faulted with the time-out: " + e.InnerException + ", " + capture.Status);
                }
            }
            finally
            {
                Drain(capture);
            }
            // The enrollment the camera never completes is taken as lost, so
            // that the next check's reader owes nothing.
            try
            {
                reader.Collect(EyeMode.Both, 0);
            }
            catch (OculantException)
            {
            }
        });
        Check("CollectAsync refuses a negative time-out and one beyond int.MaxValue seconds", () => {
            foreach (TimeSpan timeout in new[] { TimeSpan.FromMilliseconds(-1), TimeSpan.MaxValue })
            {
                try
                {
                    reader.CollectAsync(EyeMode.Both, timeout);
                    throw new CheckFailed("no ArgumentOutOfRangeException for " + timeout);
                }
                catch (ArgumentOutOfRangeException)
                {
                }
            }
        });
    }

    // Captures, some cancelled, while another thread collects garbage and
    // runs finalizers without pause: a callback the library still holds
    // must never have been collected.
    private static void CheckGarbageCollection()
    {
        Check("captures awaited while garbage is collected without pause all end, none lost", () => {
            Prepare();
            reader.Init();
            Sim.SySim_SetCompletion(Sim.CompletionAsync, 5);
            bool stop = false;
            var collector = new Thread(() => {
                while (!Volatile.Read(ref stop))
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
            });
            collector.Start();
            try
            {
                for (int i = 0; i < 200; ++i)
                {
                    var cancel = new CancellationTokenSource();
                    Task<CaptureResult> capture =
                        reader.CollectAsync(i % 2 == 0 ? EyeMode.Left : EyeMode.Both, TimeSpan.FromSeconds(20), cancel.Token);
                    if (i % 10 == 9)
                    {
                        cancel.Cancel();
                        Drain(capture);
                        Expect(capture.IsCompleted, "cancelled capture " + i + " did not end");
                        continue;
                    }
                    Succeeded(capture);
                }
            }
            finally
            {
                Volatile.Write(ref stop, true);
                collector.Join();
            }
        });
    }

    private static int Main(string[] args)
    {
        if (args.Length == 1 && args[0] == "held-capture")
        {
            return HeldCapture();
        }
        if (args.Length == 1 && args[0] == "uninitialised-capture")
        {
            return UninitialisedCapture();
        }
        if (args.Length != 3)
        {
            Console.Error.WriteLine("usage: OculantTest.exe FOLDER VERSION LONG_BYTES");
            return 2;
        }
        folder = args[0];
        CheckEnvironment();
        CheckVersion(args[1]);
        Check("a reader is created", () => reader = new IrisReader());
        if (reader != null)
        {
            CheckInit(int.Parse(args[2]));
            CheckCaptures();
            CheckFailures();
            CheckQuality();
            CheckStop();
            CheckCancellation();
            CheckGarbageCollection();
            CheckStopAndCleanUp();
            CheckCallBound();
            CheckDispose();
        }
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 && passed > 0 ? 0 : 1;
    }
}
