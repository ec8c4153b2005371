// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Each card's sound and still, cut from the film by ffmpeg (a program on
// the PATH, run without a shell), several at a time through the one thread
// helper.

// Where ffmpeg is on the PATH; empty when it is not there.
QString FindFfmpeg();

// Fails (TFileError naming the video) unless ffmpeg reads the video.
void CheckVideo(const QString& ffmpeg, const QString& video);

struct TClip {
    qint64 start = 0;  // ms, of the sound; the still is at the card's middle
    qint64 end = 0;
    qint64 still = 0;
    QString sound;  // the files' paths
    QString picture;
};

// Cuts every clip; progress(done) after each. The first failure is thrown
// (TFileError naming the video and the card's time) once the clips under
// way have ended.
void CutClips(const QString& ffmpeg, const QString& video, const std::vector<TClip>& clips,
              const std::function<void(size_t)>& progress);
