// The SDK's ten operations, listed once. Each entry is
// X(Name, Parameters, Arguments, Kinds): the operation's name without its
// "Sykean_" prefix; its parameters as SyUIris.h declares them, and the same
// names as a call's arguments, each in parentheses; and the kinds of its
// arguments in order (Int, Text, Handler), for the trace. The table of
// function pointers, the operations' enum and names, the lookups of the
// probe and the recorder, the trace's operations and signatures, and the
// exports of the simulated camera and of the recorder all expand this
// list. SyUIris.h, the SDK's own header, declares each operation as its
// maker publishes it; the table checks every entry against it, so the two
// cannot drift apart.
#ifndef OCULANT_SDK_SDKOPERATIONS_H
#define OCULANT_SDK_SDKOPERATIONS_H

#define OCULANT_SDK_OPERATIONS(X)                                                                            \
    X(InitIris, (long value, const char* options), (value, options), (Int, Text))                            \
    X(CloseIris, (void), (), ())                                                                             \
    X(SetCameraParams, (int reserved, const char* json), (reserved, json), (Int, Text))                      \
    X(SetIrisParams, (const char* json), (json), (Text))                                                     \
    X(EnrollLeftIris, (const char* enrollId), (enrollId), (Text))                                            \
    X(EnrollRightIris, (const char* enrollId), (enrollId), (Text))                                           \
    X(EnrollBothIris, (const char* enrollId), (enrollId), (Text))                                            \
    X(SetEnrollBothCallBack, (Sykean_EnrollCallBack handler), (handler), (Handler))                          \
    X(SetEnrollSingleCallBack, (Sykean_EnrollCallBack handler), (handler), (Handler))                        \
    X(Stop, (void), (), ())

// "Sykean_<Name>": the name the SDK exports it by.
#define OCULANT_SDK_EXPORTED_NAME(Name) "Sykean_" #Name

#endif // OCULANT_SDK_SDKOPERATIONS_H
