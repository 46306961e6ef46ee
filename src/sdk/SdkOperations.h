// The SDK's ten operations, listed once. Each entry is X(Name, Kinds): the
// operation's name without its "Sykean_" prefix, and the kinds of its
// arguments in order, in parentheses (Int, Text, Handler). The table of
// function pointers, the operations' enum and names, the lookups of the
// probe and the recorder, and the trace's operations and signatures all
// expand this list, so an operation is added here, in one line, and in
// SyUIris.h, which declares it (the table does not compile without it).
#ifndef OCULANT_SDK_SDKOPERATIONS_H
#define OCULANT_SDK_SDKOPERATIONS_H

#define OCULANT_SDK_OPERATIONS(X)                                                                            \
    X(InitIris, (Int, Text))                                                                                 \
    X(CloseIris, ())                                                                                         \
    X(SetCameraParams, (Int, Text))                                                                          \
    X(SetIrisParams, (Text))                                                                                 \
    X(EnrollLeftIris, (Text))                                                                                \
    X(EnrollRightIris, (Text))                                                                               \
    X(EnrollBothIris, (Text))                                                                                \
    X(SetEnrollBothCallBack, (Handler))                                                                      \
    X(SetEnrollSingleCallBack, (Handler))                                                                    \
    X(Stop, ())

// "Sykean_<Name>": the name the SDK exports it by.
#define OCULANT_SDK_EXPORTED_NAME(Name) "Sykean_" #Name

#endif // OCULANT_SDK_SDKOPERATIONS_H
