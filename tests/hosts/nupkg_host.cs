// A host of the C# binding as the NuGet package carries it: compiled against
// the package's lib/net46/Oculant.Net.dll alone and run on mono against the
// native build's Oculant.so and the simulated camera. Checks the assembly's
// identity (its name apart from the native library's, the package's version,
// the framework it says it is built for, mscorlib its only reference), then
// captures both eyes once. Exit code 0 when every check held.
//   NupkgHost.exe VERSION
using System;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.Versioning;
using Oculant;

static class NupkgHost
{
    static int failures;

    static void Check(bool ok, string what, object actual)
    {
        Console.WriteLine(ok ? "ok   " + what : "FAIL " + what + ": " + actual);
        if (!ok)
        {
            ++failures;
        }
    }

    static int Main(string[] args)
    {
        string version = args[0];
        Assembly binding = typeof(IrisReader).Assembly;
        AssemblyName name = binding.GetName();
        Check(name.Name == "Oculant.Net", "the assembly is Oculant.Net", name.Name);
        Check(name.Version.ToString() == version + ".0", "its version is " + version + ".0", name.Version);
        var framework = (TargetFrameworkAttribute)Attribute.GetCustomAttribute(binding, typeof(TargetFrameworkAttribute));
        Check(framework != null && framework.FrameworkName == ".NETFramework,Version=v4.6",
              "it says it is built for .NET Framework 4.6", framework == null ? "nothing" : framework.FrameworkName);
        string[] references = binding.GetReferencedAssemblies().Select(r => r.Name).ToArray();
        Check(references.Length == 1 && references[0] == "mscorlib", "it references mscorlib alone",
              string.Join(" ", references));
        Check(IrisReader.VersionString == version, "the native library is " + version, IrisReader.VersionString);

        try
        {
            using (var reader = new IrisReader())
            {
                reader.Init();
                CaptureResult images = reader.Collect(EyeMode.Both, 20);
                Check(images.LeftImagePath != null && File.Exists(images.LeftImagePath), "the left image is where its path says",
                      images.LeftImagePath);
                Check(images.RightImagePath != null && File.Exists(images.RightImagePath),
                      "the right image is where its path says", images.RightImagePath);
                Check(reader.CleanUp(), "the device closes", reader.LastError);
            }
        }
        catch (OculantException e)
        {
            Check(false, "both eyes captured", e.Message);
        }
        return failures == 0 ? 0 : 1;
    }
}
