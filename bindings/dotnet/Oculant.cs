// The C# binding of Oculant's C interface (oculant_c.h): one reader as an
// IDisposable, failures as OculantException, image paths as .NET strings.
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

    /// <summary>The library's own codes (OCULANT_OK, OCULANT_ERR_*). Any other
    /// non-zero code is the camera SDK's failure result or a failed
    /// completion's status, made positive.</summary>
    public static class ErrorCodes
    {
        public const int Ok = 0;
        public const int EyeMode = 50001;
        public const int ImageFile = 50002;
        public const int Timeout = 50003;
        public const int Busy = 50004;
        public const int NoMemory = 50005;
        public const int System = 50006;
    }

    /// <summary>A call of the library failed; <see cref="Code"/> is the code
    /// the reader recorded, <see cref="Description"/> the library's text for
    /// it, and the message "DESCRIPTION (error CODE)", so that an exception
    /// no one caught still shows the code.</summary>
    public sealed class OculantException : Exception
    {
        public OculantException(int code)
            : this(code, IrisReader.ErrorMessage(code))
        {
        }

        private OculantException(int code, string description)
            : base(description + " (error " + code + ")")
        {
            Code = code;
            Description = description;
        }

        public int Code { get; }

        /// <summary>The library's description of the code (IrisReader.ErrorMessage).</summary>
        public string Description { get; }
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

        // Buffers as arrays of blittable elements: pinned for the call, so
        // the library writes straight into them, with no charset in between.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern UIntPtr oculant_image_path_utf8(IntPtr reader, int eye, byte[] buffer,
                                                               UIntPtr capacity);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern UIntPtr oculant_image_path_utf16(IntPtr reader, int eye, ushort[] buffer,
                                                                UIntPtr capacity);

        // Static texts: returned as pointers, since a string return would
        // have the marshaller free memory the library owns.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr oculant_error_message(int code);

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
            if (text == IntPtr.Zero)
            {
                return string.Empty;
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
    /// One reader per process: the camera's completions reach the first
    /// reader created, while it exists. One capture at a time: Init or
    /// Collect while a capture or an Init runs fails with
    /// <see cref="ErrorCodes.Busy"/>. Stop, CleanUp and LastError may be
    /// called from another thread while Collect blocks.</summary>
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

        /// <summary>The library's short English description of a code.</summary>
        public static string ErrorMessage(int code)
        {
            return NativeMethods.StaticText(NativeMethods.oculant_error_message(code));
        }

        /// <summary>The last code recorded on the reader, 0 if none; a success
        /// never resets it.</summary>
        public int LastError
        {
            get { return Call(NativeMethods.oculant_last_error); }
        }

        /// <summary>Brings the camera up (closes the device, sends the
        /// parameter documents, initialises it with <paramref name="value"/>,
        /// registers the completion handlers) on the calling thread.</summary>
        /// <exception cref="OculantException">The camera or the library refused.</exception>
        public void Init(int value = 0)
        {
            Call(handle => {
                int ok = NativeMethods.LongIs32Bits
                             ? NativeMethods.oculant_init_long32(handle, value)
                             : NativeMethods.oculant_init_longptr(handle, new IntPtr(value));
                if (ok == 0)
                {
                    throw new OculantException(NativeMethods.oculant_last_error(handle));
                }
                return ok;
            });
        }

        /// <summary>Captures the eyes of <paramref name="mode"/> and blocks
        /// until the camera completes or <paramref name="timeoutSec"/> seconds
        /// pass (0 or less: no wait).</summary>
        /// <returns>The paths of the images this capture saved.</returns>
        /// <exception cref="OculantException">The capture failed: its code says why
        /// (e.g. <see cref="ErrorCodes.Timeout"/>, or 4 when stopped).</exception>
        public CaptureResult Collect(EyeMode mode, int timeoutSec)
        {
            return Call(handle => Capture(handle, mode, timeoutSec));
        }

        /// <summary>Collect on a thread of its own, so that a GUI thread stays
        /// free while the camera works; <see cref="Stop"/> ends it early. The
        /// task faults with OculantException where Collect would throw.</summary>
        public Task<CaptureResult> CollectAsync(EyeMode mode, int timeoutSec)
        {
            // The reference is taken here, not on the task's thread: a capture
            // this call accepted runs to its end even if Dispose comes first.
            IntPtr handle = Enter();
            try
            {
                // LongRunning: a capture blocks for up to its time-out, which
                // is no work for a pool thread.
                return Task.Factory.StartNew(() => {
                    try
                    {
                        return Capture(handle, mode, timeoutSec);
                    }
                    finally
                    {
                        reader.DangerousRelease();
                    }
                }, CancellationToken.None, TaskCreationOptions.LongRunning, TaskScheduler.Default);
            }
            catch
            {
                // No task to run the body, so none to release the reference.
                reader.DangerousRelease();
                throw;
            }
        }

        /// <summary>Asks the camera to stop, from any thread; returns at once.
        /// True when the camera accepted; otherwise false, and LastError holds
        /// its code. A waiting Collect still ends by the camera's completion
        /// (a stopped capture fails) or by its time-out.</summary>
        public bool Stop()
        {
            return Call(NativeMethods.oculant_stop) != 0;
        }

        /// <summary>Closes the device; true only when the camera reported
        /// exactly 1. Records no code.</summary>
        public bool CleanUp()
        {
            return Call(NativeMethods.oculant_cleanup) != 0;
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
                throw new OculantException(NativeMethods.oculant_last_error(handle));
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
