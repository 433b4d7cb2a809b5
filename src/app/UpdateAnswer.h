#pragma once
// What one update check found out.

enum class UpdateAnswer {
    Newer,    // the version file announces a newer version
    Latest,   // the version file names the running version as the latest
    NotMade,  // no usable version file came (no network, refused, silent, not one)
    NoServer, // no update server is set: nothing was asked
};
