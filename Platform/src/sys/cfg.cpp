// System settings: the language comes from --lang.
#include "nn/cfg.h"

#include "host/host.h"

namespace nn::cfg {
inline namespace CTR {

void Initialize() {}

void Finalize() {}

CfgLanguageCode GetLanguage()
{
    return static_cast<CfgLanguageCode>(host::Config().language);
}

} // namespace CTR
} // namespace nn::cfg
