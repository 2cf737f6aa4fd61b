// URL hand-over on macOS: the shared NSWorkspace, which asks Launch Services for the scheme's
// application.
#include "Workspace.h"

#import <AppKit/AppKit.h>

namespace platform {

bool Workspace::openURL(const URL &url)
{
    @autoreleasepool {
        NSString *text = [NSString stringWithUTF8String:url.absoluteString().c_str()];
        NSURL *nativeURL = text ? [NSURL URLWithString:text] : nil;
        return nativeURL && [[NSWorkspace sharedWorkspace] openURL:nativeURL];
    }
}

} // namespace platform
