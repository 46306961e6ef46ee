// The C# binding of Oculant's C interface (oculant_c.h): one reader as an
// IDisposable, failures as OculantException (a subclass for each failure a
// host handles apart), image paths as .NET strings, each eye's image quality
// as a Quality.
//
// Compile this file into the host, or into an assembly of another name than
// Oculant.dll: on Windows that name belongs to the native library beside the
// .exe, and [DllImport("Oculant")] must find the native one.
using System;
using System.Runtime.InteropServices;
using System.Threading;
using System.Threading.Tasks;

namespace Oculant
{
    /// <summary>Which eyes a capture takes (OCULANT_EYE_*).</summary>
    public enum EyeMode
    {
        Left = 1,
        Right = 2,
        Both = 3,
    }

    /// <summary>The library's own codes (OCULANT_OK, OCULANT_ERR_*); their
    /// names and descriptions are the library's (<see cref="IrisReader.ErrorName"/>,
    /// <see cref="IrisReader.ErrorMessage"/>). Any other non-zero code is the
    /// camera SDK's failure result or a failed completion's status, made
    /// positive, and such a number can fall in this range: a completion status
    /// of -50003 is code 50003 from the SDK, no time-out
    /// (<see cref="OculantException.FromSdk"/>).</summary>
    public static class ErrorCodes
    {
        public const int Ok = 0;
        public const int EyeMode = 50001;
        public const int ImageFile = 50002;
        public const int Timeout = 50003;
        public const int Busy = 50004;
        public const int NoMemory = 50005;
        public const int System = 50006;
        /// <summary>The camera's SDK did not return from a call within the
        /// call bound, or such a call is still inside it.</summary>
        public const int SdkHung = 50007;
        /// <summary>OCULANT_SDK_CALL_TIMEOUT_MS holds a value that is not a bound.</summary>
        public const int Setting = 50008;
        /// <summary>The capture was stopped before its enrollment began, or its reader was destroyed during it.</summary>
        public const int Stopped = 50009;
        /// <summary>The camera's SDK reported a failure without a code (a
        /// result of 0, a status other than 1 that is not negative).</summary>
        public const int SdkFailed = 50010;
        /// <summary>Another reader of this process receives the camera's
        /// completions; Init and Collect made no SDK call.</summary>
        public const int NotActive = 50011;
        /// <summary>No Init has succeeded in this process, so no completion
        /// could end a capture; Collect made no SDK call.</summary>
        public const int NotInitialised = 50012;
        /// <summary>The images folder beside the host executable cannot be
        /// made, or no file can be created in it (Init).</summary>
        public const int ImageFolder = 50013;
        /// <summary>The file is not an image the library reads: an
        /// uncompressed 8-bit BMP with a grey palette, no side above 8192
        /// pixels.</summary>
        public const int ImageFormat = 50014;
        /// <summary>No pupil or no iris was found in the image.</summary>
        public const int NoEye = 50015;
        /// <summary>A null argument where one is needed, or a quality report
        /// too small for the overall score: a fault of the caller.</summary>
        public const int Argument = 50016;
    }

    /// <summary>A call of the library failed; <see cref="Code"/> is the code
    /// the calling thread's call recorded, <see cref="FromSdk"/> whether it is
    /// the camera SDK's own number, <see cref="Name"/> and
    /// <see cref="Description"/> the library's name and text for it, and the
    /// message "DESCRIPTION (error CODE)", so that an exception no one caught
    /// still shows the code. The library's codes that a host handles apart
    /// have a subclass each: <see cref="SdkHungException"/>,
    /// <see cref="SettingException"/>, <see cref="CaptureStoppedException"/>;
    /// an SDK number equal to one of them gets none.</summary>
    public class OculantException : Exception
    {
        /// <summary>The exception for <paramref name="code"/>, taken as the
        /// library's own when the library names it and as the SDK's
        /// otherwise.</summary>
        public OculantException(int code)
            : this(code, IrisReader.ErrorName(code) == null, null)
        {
        }

        /// <summary>The exception for <paramref name="code"/>, the SDK's own
        /// number when <paramref name="fromSdk"/> (or when the library does
        /// not name it).</summary>
        public OculantException(int code, bool fromSdk)
            : this(code, fromSdk, null)
        {
        }

        // `detail`, when there is one, goes into the message after the code.
        protected OculantException(int code, bool fromSdk, string detail)
            : base(DescriptionOf(code, IsSdk(code, fromSdk)) + " (error " + code +
                   (detail == null ? "" : ", " + detail) + ")")
        {
            Code = code;
            FromSdk = IsSdk(code, fromSdk);
            Name = FromSdk ? null : IrisReader.ErrorName(code);
            Description = DescriptionOf(code, FromSdk);
        }

        public int Code { get; }

        /// <summary>True when <see cref="Code"/> is the camera SDK's own number
        /// (its failed result or a completion's status, made positive), even
        /// one that equals a library code: 50003 from the SDK is no
        /// time-out.</summary>
        public bool FromSdk { get; }

        /// <summary>The library's name of the code, "OCULANT_ERR_TIMEOUT" and
        /// the like (<see cref="IrisReader.ErrorName"/>), a stable token for a
        /// log; null for an SDK code.</summary>
        public string Name { get; }

        /// <summary>The library's description of the code
        /// (<see cref="IrisReader.ErrorMessage"/>); for an SDK code, the text
        /// the library gives every SDK code.</summary>
        public string Description { get; }

        // A code the library does not name can only be the SDK's.
        private static bool IsSdk(int code, bool fromSdk)
        {
            return fromSdk || IrisReader.ErrorName(code) == null;
        }

        private static string DescriptionOf(int code, bool fromSdk)
        {
            return fromSdk ? IrisReader.SdkErrorMessage() : IrisReader.ErrorMessage(code);
        }

        // The exception for the code the calling thread's latest call on the
        // reader recorded, with what the reader knows besides (the SDK call
        // that hung). Both codes are the calling thread's own, so they belong
        // to the call that just failed on it whatever other threads do.
        internal static OculantException Recorded(IntPtr handle)
        {
            int code = NativeMethods.oculant_last_error(handle);
            if (NativeMethods.oculant_last_error_from_sdk(handle) != 0)
            {
                return new OculantException(code, true);
            }
            switch (code)
            {
                case ErrorCodes.SdkHung:
                    return new SdkHungException(NativeMethods.Text(NativeMethods.oculant_hung_call(handle)));
                case ErrorCodes.Setting:
                    return new SettingException();
                case ErrorCodes.Stopped:
                    return new CaptureStoppedException();
                default:
                    return new OculantException(code);
            }
        }
    }

    /// <summary><see cref="ErrorCodes.SdkHung"/>: the camera's SDK did not
    /// return from <see cref="SdkCall"/> within the call bound (the call was
    /// given up), or a call given up earlier is still inside the SDK, so this
    /// one made no SDK call. Until that call returns
    /// (<see cref="IrisReader.SdkStuck"/>), every call but Stop fails so at
    /// once. The message names the SDK call: "... (error 50007,
    /// Sykean_EnrollBothIris)".</summary>
    public sealed class SdkHungException : OculantException
    {
        public SdkHungException(string sdkCall)
            : base(ErrorCodes.SdkHung, false, sdkCall)
        {
            SdkCall = sdkCall;
        }

        /// <summary>The SDK operation that did not return, "Sykean_EnrollBothIris"
        /// and the like; null should the library not name one.</summary>
        public string SdkCall { get; }
    }

    /// <summary><see cref="ErrorCodes.Setting"/>: the environment variable
    /// <see cref="Variable"/> holds a value that is not a call bound (decimal
    /// digits alone, <see cref="LeastBoundMs"/> to <see cref="MostBoundMs"/>),
    /// so the call made no SDK call.</summary>
    public sealed class SettingException : OculantException
    {
        public const string Variable = "OCULANT_SDK_CALL_TIMEOUT_MS";
        public const int LeastBoundMs = 100;
        public const int MostBoundMs = 3600000;

        public SettingException()
            : base(ErrorCodes.Setting, false, null)
        {
        }
    }

    /// <summary><see cref="ErrorCodes.Stopped"/>: Stop was accepted before the
    /// capture's enrollment began, so the capture made none.</summary>
    public sealed class CaptureStoppedException : OculantException
    {
        public CaptureStoppedException()
            : base(ErrorCodes.Stopped, false, null)
        {
        }
    }

    /// <summary>The images of one successful capture: the full path of each
    /// eye's image, null for an eye the capture did not take.</summary>
    public sealed class CaptureResult
    {
        public CaptureResult(string leftImagePath, string rightImagePath)
        {
            LeftImagePath = leftImagePath;
            RightImagePath = rightImagePath;
        }

        public string LeftImagePath { get; }
        public string RightImagePath { get; }
    }

    /// <summary>A circle found in an image: its centre (<see cref="X"/>,
    /// <see cref="Y"/>) and <see cref="Radius"/>, in pixels from the image's
    /// top-left corner as shown (x to the right, y down).</summary>
    public struct Circle : IEquatable<Circle>
    {
        public Circle(double x, double y, double radius)
            : this()
        {
            X = x;
            Y = y;
            Radius = radius;
        }

        public double X { get; }
        public double Y { get; }
        public double Radius { get; }

        public bool Equals(Circle other)
        {
            return X.Equals(other.X) && Y.Equals(other.Y) && Radius.Equals(other.Radius);
        }

        public override bool Equals(object other)
        {
            return other is Circle && Equals((Circle)other);
        }

        public override int GetHashCode()
        {
            return X.GetHashCode() ^ (Y.GetHashCode() * 31) ^ (Radius.GetHashCode() * 961);
        }

        public override string ToString()
        {
            return "(" + X + ", " + Y + ", r " + Radius + ")";
        }
    }

    /// <summary>The quality report of one eye's image (oculant_quality), from
    /// <see cref="IrisReader.CaptureQuality"/> or
    /// <see cref="IrisReader.ImageQuality"/>; docs/quality.md defines each
    /// measure. Reports with the same numbers are equal.</summary>
    public sealed class Quality : IEquatable<Quality>
    {
        internal Quality(NativeQuality report)
        {
            Overall = report.Overall;
            UsableIrisArea = report.UsableIrisArea;
            IrisScleraContrast = report.IrisScleraContrast;
            IrisPupilContrast = report.IrisPupilContrast;
            PupilBoundaryCircularity = report.PupilBoundaryCircularity;
            GreyScaleUtilisation = report.GreyScaleUtilisation;
            IrisDiameter = report.IrisDiameter;
            PupilIrisRatio = report.PupilIrisRatio;
            IrisPupilConcentricity = report.IrisPupilConcentricity;
            MarginAdequacy = report.MarginAdequacy;
            Sharpness = report.Sharpness;
            Pupil = new Circle(report.PupilX, report.PupilY, report.PupilRadius);
            Iris = new Circle(report.IrisX, report.IrisY, report.IrisRadius);
        }

        /// <summary>0 to 100.</summary>
        public double Overall { get; }
        /// <summary>Percent of the iris not hidden.</summary>
        public double UsableIrisArea { get; }
        /// <summary>Percent.</summary>
        public double IrisScleraContrast { get; }
        /// <summary>Percent.</summary>
        public double IrisPupilContrast { get; }
        /// <summary>0 to 100.</summary>
        public double PupilBoundaryCircularity { get; }
        /// <summary>Bits, 0 to 8.</summary>
        public double GreyScaleUtilisation { get; }
        /// <summary>Pixels.</summary>
        public double IrisDiameter { get; }
        /// <summary>Percent.</summary>
        public double PupilIrisRatio { get; }
        /// <summary>0 to 100.</summary>
        public double IrisPupilConcentricity { get; }
        /// <summary>Percent.</summary>
        public double MarginAdequacy { get; }
        /// <summary>0 to 100.</summary>
        public double Sharpness { get; }
        /// <summary>The pupil's boundary (the C struct's pupil_x, pupil_y,
        /// pupil_radius).</summary>
        public Circle Pupil { get; }
        /// <summary>The iris's outer boundary (iris_x, iris_y, iris_radius).</summary>
        public Circle Iris { get; }

        // The measures in the C struct's order, for equality and the hash.
        private double[] Measures()
        {
            return new[] {
                Overall, UsableIrisArea, IrisScleraContrast, IrisPupilContrast, PupilBoundaryCircularity,
                GreyScaleUtilisation, IrisDiameter, PupilIrisRatio, IrisPupilConcentricity, MarginAdequacy,
                Sharpness, Pupil.X, Pupil.Y, Pupil.Radius, Iris.X, Iris.Y, Iris.Radius,
            };
        }

        public bool Equals(Quality other)
        {
            if (other == null)
            {
                return false;
            }
            double[] mine = Measures();
            double[] theirs = other.Measures();
            for (int i = 0; i < mine.Length; ++i)
            {
                if (!mine[i].Equals(theirs[i]))
                {
                    return false;
                }
            }
            return true;
        }

        public override bool Equals(object other)
        {
            return Equals(other as Quality);
        }

        public override int GetHashCode()
        {
            int hash = 17;
            foreach (double measure in Measures())
            {
                hash = hash * 31 + measure.GetHashCode();
            }
            return hash;
        }

        public override string ToString()
        {
            return "Quality " + Overall + " (pupil " + Pupil + ", iris " + Iris + ")";
        }
    }

    /// <summary>oculant_quality as the library lays it out. Blittable, so
    /// that the library fills the caller's own memory.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeQuality
    {
        public UIntPtr Size;
        public double Overall;
        public double UsableIrisArea;
        public double IrisScleraContrast;
        public double IrisPupilContrast;
        public double PupilBoundaryCircularity;
        public double GreyScaleUtilisation;
        public double IrisDiameter;
        public double PupilIrisRatio;
        public double IrisPupilConcentricity;
        public double MarginAdequacy;
        public double Sharpness;
        public double PupilX;
        public double PupilY;
        public double PupilRadius;
        public double IrisX;
        public double IrisY;
        public double IrisRadius;

        // A report with its size set, as the library requires of each.
        internal static NativeQuality New()
        {
            return new NativeQuality { Size = new UIntPtr((uint)Marshal.SizeOf(typeof(NativeQuality))) };
        }
    }

    /// <summary>An oculant_reader. Each IrisReader operation holds a
    /// reference (DangerousAddRef) for its whole length, so the reader is
    /// destroyed only once the last operation in flight has let it go, as
    /// oculant_reader_destroy requires.</summary>
    internal sealed class ReaderHandle : SafeHandle
    {
        public ReaderHandle()
            : base(IntPtr.Zero, true)
        {
        }

        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        protected override bool ReleaseHandle()
        {
            NativeMethods.oculant_reader_destroy(handle);
            return true;
        }
    }

    internal static class NativeMethods
    {
        // Windows finds Oculant.dll beside the .exe; elsewhere the runtime maps
        // this name to the platform's file (see README.md).
        private const string Library = "Oculant";

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern ReaderHandle oculant_reader_create();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void oculant_reader_destroy(IntPtr reader);

        // oculant_capture_done: called once per started capture, on a thread
        // of the library's.
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void CaptureDone(IntPtr reader, int captured, int code, IntPtr context);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_collect_async(IntPtr reader, int eyeMode, int timeoutSec,
                                                         CaptureDone done, IntPtr context);

        // Calls on a reader take the raw pointer: the IrisReader operation
        // making them holds one reference across all of them, where a
        // ReaderHandle parameter would hold one per call, and be refused once
        // Dispose closed it in between.

        // C long is 32 bits on Windows x64 and pointer-sized on Unix (LP64):
        // one declaration for each, chosen by LongIs32Bits.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, EntryPoint = "oculant_init")]
        internal static extern int oculant_init_long32(IntPtr reader, int value);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, EntryPoint = "oculant_init")]
        internal static extern int oculant_init_longptr(IntPtr reader, IntPtr value);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_collect(IntPtr reader, int eyeMode, int timeoutSec);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_stop(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_cleanup(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_last_error(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_last_error_from_sdk(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_reader_last_error(IntPtr reader);

        // Buffers as arrays of blittable elements: pinned for the call, so
        // the library writes straight into them, with no charset in between.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern UIntPtr oculant_image_path_utf8(IntPtr reader, int eye, byte[] buffer,
                                                               UIntPtr capacity);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern UIntPtr oculant_image_path_utf16(IntPtr reader, int eye, ushort[] buffer,
                                                                UIntPtr capacity);

        // UTF-16 is the .NET string's own text: a path reaches the library
        // whole, whatever characters it holds.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, CharSet = CharSet.Unicode)]
        internal static extern int oculant_image_quality_utf16(string path, ref NativeQuality report);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_capture_quality(IntPtr reader, int eye, ref NativeQuality report);

        // Static texts: returned as pointers, since a string return would
        // have the marshaller free memory the library owns.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr oculant_error_message(int code);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr oculant_error_name(int code);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr oculant_hung_call(IntPtr reader);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_sdk_stuck();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_sdk_call_timeout_ms();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int oculant_version();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr oculant_version_string();

        internal static readonly bool LongIs32Bits = IsWindows();

        private static bool IsWindows()
        {
            switch (Environment.OSVersion.Platform)
            {
                case PlatformID.Win32NT:
                case PlatformID.Win32Windows:
                case PlatformID.Win32S:
                case PlatformID.WinCE:
                    return true;
                default:
                    return false;
            }
        }

        // The library's texts are ASCII; decoded as UTF-8 all the same.
        internal static string StaticText(IntPtr text)
        {
            return Text(text) ?? string.Empty;
        }

        // As StaticText, but null for a null pointer.
        internal static string Text(IntPtr text)
        {
            if (text == IntPtr.Zero)
            {
                return null;
            }
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0)
            {
                ++length;
            }
            var bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return System.Text.Encoding.UTF8.GetString(bytes);
        }
    }

    /// <summary>The iris camera, through Oculant's C interface.
    ///
    /// One reader per process: the camera's completions reach one reader, the
    /// active one: the first created, until it is disposed (and every call in
    /// flight on it has returned); then the next that is created or calls
    /// Init or Collect. On any other reader those two fail at once with
    /// <see cref="ErrorCodes.NotActive"/>. Collect before any Init has
    /// succeeded in the process fails at once with
    /// <see cref="ErrorCodes.NotInitialised"/>. One capture at a time: Init
    /// or Collect while a capture or an Init runs fails with
    /// <see cref="ErrorCodes.Busy"/>. Stop, CleanUp, LastError and
    /// ReaderLastError may be called from another thread while Collect
    /// blocks.
    ///
    /// The camera's SDK calls of each Init, Collect, Stop and CleanUp take
    /// together at most the call bound (<see cref="SdkCallTimeoutMs"/>): a
    /// call the SDK does not return from in time fails with
    /// <see cref="SdkHungException"/>.</summary>
    public sealed class IrisReader : IDisposable
    {
        private readonly ReaderHandle reader;
        // Set by Dispose and checked before anything else. SafeHandle.IsClosed
        // cannot serve: mono keeps it false while any reference is held.
        private int disposed;

        /// <summary>A new reader; makes no camera call. Throws
        /// OculantException with <see cref="ErrorCodes.NoMemory"/> when the
        /// library cannot make one.</summary>
        public IrisReader()
        {
            reader = NativeMethods.oculant_reader_create();
            if (reader == null || reader.IsInvalid)
            {
                reader?.Dispose();
                throw new OculantException(ErrorCodes.NoMemory);
            }
        }

        /// <summary>The loaded library's version, MAJOR * 10000 + MINOR * 100 + PATCH.</summary>
        public static int Version
        {
            get { return NativeMethods.oculant_version(); }
        }

        /// <summary>The loaded library's version as "MAJOR.MINOR.PATCH".</summary>
        public static string VersionString
        {
            get { return NativeMethods.StaticText(NativeMethods.oculant_version_string()); }
        }

        /// <summary>The call bound in milliseconds, as the environment
        /// variable OCULANT_SDK_CALL_TIMEOUT_MS holds it now (read by the
        /// library at each call): 30000 when it is unset or empty, -1 when it
        /// holds a value that is not a bound (every call then fails with
        /// <see cref="SettingException"/>).</summary>
        public static int SdkCallTimeoutMs
        {
            get { return NativeMethods.oculant_sdk_call_timeout_ms(); }
        }

        /// <summary>True while an SDK call that was given up is still inside
        /// the SDK, so that every call but Stop fails at once with
        /// <see cref="SdkHungException"/>; false once each such call has
        /// returned. The process's, as the SDK is.</summary>
        public static bool SdkStuck
        {
            get { return NativeMethods.oculant_sdk_stuck() != 0; }
        }

        /// <summary>The library's short English description of a code. For an
        /// SDK code that equals one of the library's (see
        /// <see cref="OculantException.FromSdk"/>) this is the library code's
        /// text: the exception's Description is the one to show.</summary>
        public static string ErrorMessage(int code)
        {
            return NativeMethods.StaticText(NativeMethods.oculant_error_message(code));
        }

        /// <summary>The library's name of one of its codes, "OCULANT_ERR_TIMEOUT"
        /// for <see cref="ErrorCodes.Timeout"/>, "OCULANT_OK" for 0; null for
        /// a code the library does not define, which can only be the
        /// SDK's.</summary>
        public static string ErrorName(int code)
        {
            return NativeMethods.Text(NativeMethods.oculant_error_name(code));
        }

        // The library's one text for every SDK code, asked for with a code it
        // can never define: recorded codes are never negative. It has no call
        // for an SDK code that equals one of its own.
        private const int NoLibraryCode = -1;

        internal static string SdkErrorMessage()
        {
            return ErrorMessage(NoLibraryCode);
        }

        /// <summary>The code of the calling thread's latest call on this reader
        /// that recorded one, 0 if none did; a success never resets it, and
        /// another thread's calls never change it (a CollectAsync's capture
        /// runs on a thread of its own: its exception has its code). For a
        /// Stop or CleanUp that returned false.</summary>
        public int LastError
        {
            get { return Call(NativeMethods.oculant_last_error); }
        }

        /// <summary>Whether <see cref="LastError"/> is the camera SDK's own
        /// number rather than one of the library's codes (an SDK number can
        /// equal one); false while it is 0. The calling thread's, as
        /// LastError is.</summary>
        public bool LastErrorFromSdk
        {
            get { return Call(NativeMethods.oculant_last_error_from_sdk) != 0; }
        }

        /// <summary>The latest code recorded on this reader by any thread's
        /// call, or by a camera's completion, 0 if none; a success never
        /// resets it. For a station's display, which may read it from any
        /// thread; a failed call's own code is its exception's, or
        /// LastError on the thread that made it.</summary>
        public int ReaderLastError
        {
            get { return Call(NativeMethods.oculant_reader_last_error); }
        }

        /// <summary>The exception a failed call would have thrown for
        /// <see cref="LastError"/>, the calling thread's latest code: with its
        /// name, description and <see cref="OculantException.FromSdk"/>, for a
        /// Stop or CleanUp that returned false. Null while LastError is
        /// 0.</summary>
        public OculantException LastFailure
        {
            get
            {
                return Call(handle => NativeMethods.oculant_last_error(handle) == 0
                                          ? null
                                          : OculantException.Recorded(handle));
            }
        }

        /// <summary>The SDK operation ("Sykean_EnrollBothIris", ...) that the
        /// latest <see cref="ErrorCodes.SdkHung"/> recorded on the reader was
        /// about; null before any. For a Stop or CleanUp that returned false,
        /// as Init and Collect name it in their exception.</summary>
        public string HungSdkCall
        {
            get { return Call(handle => NativeMethods.Text(NativeMethods.oculant_hung_call(handle))); }
        }

        /// <summary>Brings the camera up (closes the device, sends the
        /// parameter documents, initialises it with <paramref name="value"/>,
        /// makes sure the images folder beside the host executable takes a
        /// file, registers the completion handlers) on the calling
        /// thread.</summary>
        /// <exception cref="OculantException">The camera or the library refused
        /// (<see cref="ErrorCodes.ImageFolder"/>,
        /// <see cref="ErrorCodes.NotActive"/>, <see cref="SdkHungException"/>
        /// and <see cref="SettingException"/> among them).</exception>
        public void Init(int value = 0)
        {
            Call(handle => {
                int ok = NativeMethods.LongIs32Bits
                             ? NativeMethods.oculant_init_long32(handle, value)
                             : NativeMethods.oculant_init_longptr(handle, new IntPtr(value));
                if (ok == 0)
                {
                    throw OculantException.Recorded(handle);
                }
                return ok;
            });
        }

        /// <summary>Captures the eyes of <paramref name="mode"/> and blocks
        /// until the camera completes or <paramref name="timeoutSec"/> seconds
        /// pass (0 or less: no wait).</summary>
        /// <returns>The paths of the images this capture saved.</returns>
        /// <exception cref="OculantException">The capture failed: its code says why
        /// (e.g. <see cref="ErrorCodes.Timeout"/>, <see cref="ErrorCodes.SdkFailed"/>,
        /// <see cref="ErrorCodes.NotInitialised"/>, or 4 from the SDK when
        /// stopped during its enrollment); <see cref="CaptureStoppedException"/>
        /// when stopped before it, <see cref="SdkHungException"/> and
        /// <see cref="SettingException"/> as for Init.</exception>
        public CaptureResult Collect(EyeMode mode, int timeoutSec)
        {
            return Call(handle => Capture(handle, mode, timeoutSec));
        }

        /// <summary>Collect without blocking the caller or any thread of
        /// its: the library captures on a thread of its own and completes
        /// the task from there, its continuations run elsewhere (never on
        /// the library's thread). <see cref="Stop"/> ends it early. The task
        /// faults with OculantException where Collect would throw, also for
        /// a start the library refused (busy, not initialised, ...); a
        /// disposed reader throws ObjectDisposedException here.</summary>
        public Task<CaptureResult> CollectAsync(EyeMode mode, int timeoutSec)
        {
            return StartCapture(mode, timeoutSec, CancellationToken.None);
        }

        /// <summary>As <see cref="CollectAsync(EyeMode, int)"/>, with the
        /// time-out as a TimeSpan (rounded up to whole seconds; zero: no
        /// wait) and a cancellation: cancelling asks the camera to stop
        /// (<see cref="Stop"/>). A capture that then fails as the stop made
        /// it fail (<see cref="CaptureStoppedException"/>, or the camera's
        /// code for the stopped enrollment) ends the task as cancelled
        /// (TaskCanceledException when awaited); one that completed all the
        /// same keeps its result; any other failure (a time-out, a hung
        /// call) faults the task as itself. A token cancelled before the
        /// call starts no capture.</summary>
        /// <exception cref="ArgumentOutOfRangeException"><paramref name="timeout"/>
        /// is negative or beyond int.MaxValue seconds.</exception>
        public Task<CaptureResult> CollectAsync(EyeMode mode, TimeSpan timeout,
                                                CancellationToken cancel = default(CancellationToken))
        {
            if (timeout < TimeSpan.Zero || Math.Ceiling(timeout.TotalSeconds) > int.MaxValue)
            {
                throw new ArgumentOutOfRangeException(nameof(timeout), timeout,
                                                      "from zero to int.MaxValue seconds");
            }
            if (cancel.IsCancellationRequested)
            {
                var cancelled = new TaskCompletionSource<CaptureResult>();
                cancelled.SetCanceled();
                return cancelled.Task;
            }
            return StartCapture(mode, (int)Math.Ceiling(timeout.TotalSeconds), cancel);
        }

        // One capture in flight: what its `done` completes, and the reader's
        // reference it holds until then.
        private sealed class PendingCapture
        {
            internal readonly TaskCompletionSource<CaptureResult> Completion =
                new TaskCompletionSource<CaptureResult>(TaskCreationOptions.RunContinuationsAsynchronously);
            internal IrisReader Owner;
            internal CancellationToken Cancel;
            // Both under the lock of the PendingCapture itself: the
            // registration may be made after `done` came.
            internal CancellationTokenRegistration Registration;
            internal bool Ended; // once `done` came: a cancellation stops nothing

            // The registration, unless `done` came first: then it is disposed
            // here, as `done` could not.
            internal void Keep(CancellationTokenRegistration registration)
            {
                lock (this)
                {
                    if (!Ended)
                    {
                        Registration = registration;
                        return;
                    }
                }
                registration.Dispose();
            }

            // `done` came; the registration to dispose, if any yet. Waits
            // for a stop being made for this capture.
            internal CancellationTokenRegistration End()
            {
                lock (this)
                {
                    Ended = true;
                    return Registration;
                }
            }

        }

        // One delegate for every capture, never collected: the library may
        // call it for as long as the process lives. Each capture's state
        // travels as a GCHandle in the context, which keeps it alive too.
        private static readonly NativeMethods.CaptureDone CaptureDoneCallback = OnCaptureDone;

        private Task<CaptureResult> StartCapture(EyeMode mode, int timeoutSec, CancellationToken cancel)
        {
            // Held until `done`: the reader is destroyed only after it.
            IntPtr handle = Enter();
            var pending = new PendingCapture { Owner = this, Cancel = cancel };
            GCHandle context = GCHandle.Alloc(pending);
            bool started = false;
            try
            {
                started = NativeMethods.oculant_collect_async(handle, (int)mode, timeoutSec, CaptureDoneCallback,
                                                              GCHandle.ToIntPtr(context)) != 0;
                if (!started)
                {
                    // As Collect would throw it, in the task.
                    pending.Completion.SetException(OculantException.Recorded(handle));
                    return pending.Completion.Task;
                }
            }
            finally
            {
                if (!started)
                {
                    context.Free();
                    reader.DangerousRelease();
                }
            }
            if (cancel.CanBeCanceled)
            {
                // Run at once when the token was cancelled since the check.
                pending.Keep(cancel.Register(() => StopFor(pending)));
            }
            return pending.Completion.Task;
        }

        // Under the capture's lock, which its `done` takes to mark it ended:
        // the stop is made only while this capture has not ended, never for
        // one started after it.
        private static void StopFor(PendingCapture pending)
        {
            lock (pending)
            {
                if (pending.Ended)
                {
                    return;
                }
                try
                {
                    pending.Owner.Stop();
                }
                catch (ObjectDisposedException)
                {
                    // Disposed meanwhile: the capture still ends by itself.
                }
            }
        }

        // What a stop makes of a capture: no enrollment made, or the camera's
        // completion of the stopped enrollment (the SDK's code, or SdkFailed
        // for a status without one). A time-out, a hung call or a missing
        // image is not the stop's.
        private static bool EndedByTheStop(OculantException failure)
        {
            return failure is CaptureStoppedException || failure.FromSdk || failure.Code == ErrorCodes.SdkFailed;
        }

        // On the library's thread, once per started capture. Nothing may be
        // thrown back into native code.
        private static void OnCaptureDone(IntPtr handle, int captured, int code, IntPtr context)
        {
            GCHandle state = GCHandle.FromIntPtr(context);
            var pending = (PendingCapture)state.Target;
            state.Free();
            CancellationTokenRegistration registration = pending.End();
            CaptureResult result = null;
            Exception failure = null;
            try
            {
                // Inside `done` the paths and the thread's code are this
                // capture's.
                if (captured != 0)
                {
                    result = new CaptureResult(ImagePath(handle, EyeMode.Left), ImagePath(handle, EyeMode.Right));
                }
                else
                {
                    // Cancelled, the capture ends so only when it failed as
                    // the stop made it fail; any other failure is its own.
                    OculantException recorded = OculantException.Recorded(handle);
                    if (!pending.Cancel.IsCancellationRequested || !EndedByTheStop(recorded))
                    {
                        failure = recorded;
                    }
                }
            }
            catch (Exception e)
            {
                failure = e;
            }
            finally
            {
                // Waits for a stop the cancellation is making on another
                // thread, which is bounded and never waits for `done`.
                registration.Dispose();
                // Before the task completes, as a blocking capture returns
                // only after it: a reader disposed meanwhile is destroyed
                // here (the library allows it inside `done`), so the next
                // reader the host makes once the task ended is the active one.
                pending.Owner.reader.DangerousRelease();
            }
            if (result != null)
            {
                pending.Completion.TrySetResult(result);
            }
            else if (failure != null)
            {
                pending.Completion.TrySetException(failure);
            }
            else
            {
                pending.Completion.TrySetCanceled(pending.Cancel);
            }
        }

        /// <summary>Asks the camera to stop, from any thread, blocking for that
        /// SDK call (at most the call bound). True when the camera accepted;
        /// otherwise false, and LastError on the calling thread holds the
        /// code: the SDK's (<see cref="LastErrorFromSdk"/>),
        /// <see cref="ErrorCodes.SdkFailed"/> for a refusal without one, or
        /// <see cref="ErrorCodes.SdkHung"/> (Stop is tried even while an SDK
        /// call is stuck). A capture that had not begun its
        /// enrollment then fails with <see cref="CaptureStoppedException"/>;
        /// one that had ends by the camera's completion (a stopped capture
        /// fails) or by its time-out.</summary>
        public bool Stop()
        {
            return Call(NativeMethods.oculant_stop) != 0;
        }

        /// <summary>Closes the device; true only when the camera reported
        /// exactly 1. Otherwise false, and LastError on the calling thread
        /// holds the code: the SDK's negative result made positive,
        /// <see cref="ErrorCodes.SdkFailed"/> for 0 or a result above 1, or
        /// <see cref="ErrorCodes.SdkHung"/> or <see cref="ErrorCodes.Setting"/>
        /// when the call bound says so.</summary>
        public bool CleanUp()
        {
            return Call(NativeMethods.oculant_cleanup) != 0;
        }

        /// <summary>The quality of the <paramref name="eye"/>'s image of the
        /// latest capture (<see cref="EyeMode.Left"/> or
        /// <see cref="EyeMode.Right"/>): <see cref="ImageQuality"/> of the
        /// path the capture returned for it. The code of a failure is the
        /// exception's only: <see cref="LastError"/> does not change.</summary>
        /// <exception cref="OculantException"><see cref="ErrorCodes.ImageFile"/>
        /// when the reader has no such image (before any capture, while one
        /// runs, after a failed one, for an eye it did not take);
        /// <see cref="ErrorCodes.EyeMode"/> for any other
        /// <paramref name="eye"/>; otherwise as <see cref="ImageQuality"/>.</exception>
        public Quality CaptureQuality(EyeMode eye)
        {
            var report = NativeQuality.New();
            int code = Call(handle => NativeMethods.oculant_capture_quality(handle, (int)eye, ref report));
            if (code != ErrorCodes.Ok)
            {
                throw new OculantException(code, false);
            }
            return new Quality(report);
        }

        /// <summary>The quality of the image file at <paramref name="path"/>,
        /// as the loaded library measures it; the camera is not involved, and
        /// any thread may ask.</summary>
        /// <exception cref="OculantException"><see cref="ErrorCodes.ImageFile"/>
        /// (no such file, or it cannot be read), <see cref="ErrorCodes.ImageFormat"/>
        /// (not an uncompressed 8-bit grey BMP of at most 8192 pixels a side),
        /// <see cref="ErrorCodes.NoEye"/> (no pupil or no iris found),
        /// <see cref="ErrorCodes.NoMemory"/>.</exception>
        /// <exception cref="ArgumentNullException"><paramref name="path"/> is null.</exception>
        /// <exception cref="ArgumentException"><paramref name="path"/> holds a NUL,
        /// which would end it early.</exception>
        public static Quality ImageQuality(string path)
        {
            if (path == null)
            {
                throw new ArgumentNullException(nameof(path));
            }
            if (path.IndexOf('\0') >= 0)
            {
                throw new ArgumentException("the path holds a NUL character", nameof(path));
            }
            var report = NativeQuality.New();
            int code = NativeMethods.oculant_image_quality_utf16(path, ref report);
            if (code != ErrorCodes.Ok)
            {
                throw new OculantException(code, false);
            }
            return new Quality(report);
        }

        /// <summary>Returns at once; from then on every call on this reader
        /// throws ObjectDisposedException. A Collect or CollectAsync already
        /// running completes with its own result, and the reader is destroyed
        /// once it has. Makes no camera call: Stop or CleanUp first.</summary>
        public void Dispose()
        {
            if (Interlocked.Exchange(ref disposed, 1) == 0)
            {
                // Releases the handle's own reference: oculant_reader_destroy
                // runs now, or when the last operation in flight lets go.
                reader.Dispose();
            }
        }

        // For a host's own calls of the C interface in this assembly (the
        // tests), holding the reader as the binding's own calls do.
        internal T WithNativeHandle<T>(Func<IntPtr, T> call)
        {
            return Call(call);
        }

        // One operation on the reader: refused once disposed, and holding a
        // reference on the handle for all of its native calls.
        private T Call<T>(Func<IntPtr, T> operation)
        {
            IntPtr handle = Enter();
            try
            {
                return operation(handle);
            }
            finally
            {
                reader.DangerousRelease();
            }
        }

        // Takes a reference on the handle, to be given back by DangerousRelease.
        private IntPtr Enter()
        {
            if (Volatile.Read(ref disposed) != 0)
            {
                throw new ObjectDisposedException(nameof(IrisReader));
            }
            bool added = false;
            // Throws ObjectDisposedException itself should Dispose win the race.
            reader.DangerousAddRef(ref added);
            if (!added)
            {
                throw new ObjectDisposedException(nameof(IrisReader));
            }
            return reader.DangerousGetHandle();
        }

        private static CaptureResult Capture(IntPtr handle, EyeMode mode, int timeoutSec)
        {
            if (NativeMethods.oculant_collect(handle, (int)mode, timeoutSec) == 0)
            {
                throw OculantException.Recorded(handle);
            }
            return new CaptureResult(ImagePath(handle, EyeMode.Left), ImagePath(handle, EyeMode.Right));
        }

        // The UTF-16 path by the two-call idiom; asked again should the path
        // have grown between the calls. Null when the capture has no such image.
        private static string ImagePath(IntPtr handle, EyeMode eye)
        {
            ulong length = NativeMethods.oculant_image_path_utf16(handle, (int)eye, null, UIntPtr.Zero).ToUInt64();
            while (length != 0)
            {
                var buffer = new ushort[checked((int)length + 1)];
                length = NativeMethods.oculant_image_path_utf16(handle, (int)eye, buffer,
                                                                new UIntPtr((ulong)buffer.Length)).ToUInt64();
                if (length < (ulong)buffer.Length)
                {
                    var text = new char[length];
                    Buffer.BlockCopy(buffer, 0, text, 0, checked((int)length * sizeof(char)));
                    return new string(text);
                }
            }
            return null;
        }
    }
}
