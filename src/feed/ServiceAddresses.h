#pragma once

#include <QString>

namespace tessarine::feed {

// Addresses of the maker's services. Each reads the process environment afresh on every call: the
// current variable wins when present (even when empty), then the legacy one, then the build's
// default. Values are returned unchanged; callers decide whether they form a usable address.

// The status document ("TESSARINE_APP_STATUS_URL", then "QUORIN_APP_STATUS_URL").
QString appStatusFeedURL();
// The maker's website ("TESSARINE_WEBSITE_URL", then "QUORIN_WEBSITE_URL").
QString websiteURL();
// The feedback endpoint's path below the feedback service ("TESSARINE_FEEDBACK_BETA_PATH", then
// "QUORIN_FEEDBACK_BETA_PATH"); relative, without a leading slash.
QString feedbackEndpointPath();

// The origin of the maker's web host from the build setting TESSARINE_WEB_HOST ("host.example" or
// "https://host.example"), without a trailing slash; empty when the build names no host, so that
// nothing is ever sent to a host nobody configured.
QString makerWebBaseURL();
// Where release archives are downloaded from: the web host's origin; empty without a host.
QString downloadBaseURL();

} // namespace tessarine::feed
