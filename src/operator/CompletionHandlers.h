// The handlers the SDK calls when an enrollment ends. They carry no context
// and reach the operator through g_pActiveOperator.
#ifndef OCULANT_OPERATOR_COMPLETIONHANDLERS_H
#define OCULANT_OPERATOR_COMPLETIONHANDLERS_H

namespace Oculant {

// Both read only `status` (1 for success) and return 0.
int OnEnrollBothDone(void* context, const unsigned char* image, int imageLength, int step, int status);
int OnEnrollSingleDone(void* context, const unsigned char* image, int imageLength, int step, int status);

} // namespace Oculant

#endif // OCULANT_OPERATOR_COMPLETIONHANDLERS_H
