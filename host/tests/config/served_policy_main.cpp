// Prints the content security policy that the program sends with its page: the configured policy
// with the embedded page's script hashes, exactly as serving "/index.html" makes it. The page's
// browser test serves the page with this text, so it tests the policy the program really sends.

#include "lib/asset_table.h"
#include "lib/generated_context.h"
#include "lib/serve_asset.h"

#include <cstdio>

int main()
{
    const kelvoran::AppContext context = kelvoran::generated_context(kelvoran::embedded_assets());
    const auto served = kelvoran::serve_asset(context.assets, "/index.html", context.content_security_policy);
    if (!served || !served->content_security_policy) {
        std::fprintf(stderr, "the page is served without a policy: %s\n", served ? "no header" : served.error().c_str());
        return 1;
    }
    std::printf("%s\n", served->content_security_policy->c_str());
    return 0;
}
