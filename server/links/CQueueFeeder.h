#pragma once
// Feeds one viewer's appsrc from its own reader of a source's stream queue.
// The queue's push wakes it (an atomic flag and a wake-up of the media
// thread's GLib context); it then moves every waiting frame into the appsrc
// on the media thread, stamped with the source's presentation times moved
// onto the viewer's running time by its CViewerTimeline, and an end of
// stream ends the appsrc's stream. Frames that come before the viewer plays are not
// sent. A media given no frame within 10 s fails, so a DESCRIBE waiting for
// a source that is down is answered; Fail does so at once.
//
// Threads: the feeding runs in a GLib source on the media thread; the
// feeder may be destroyed on any thread. What the feeding touches lives in
// the source itself and goes (reader removed) only when GLib drops the
// source's last reference, so a feed in progress finishes first.
#include <memory>
#include <string>

#include "server/links/CStreamQueue.h"

typedef struct _GMainContext GMainContext;
typedef struct _GstElement GstElement;

namespace orun {

class CQueueFeeder {
 public:
  // appsrc: the element it feeds (a reference is kept); place: kept until
  // the reader has gone.
  CQueueFeeder(GMainContext* context, CStreamQueue& queue, GstElement* appsrc, std::string name,
               std::shared_ptr<void> place);
  ~CQueueFeeder();
  CQueueFeeder(const CQueueFeeder&) = delete;
  CQueueFeeder& operator=(const CQueueFeeder&) = delete;

  // False for a 51st viewer of one queue: it feeds nothing.
  bool HasReader() const { return m_hasReader; }
  // The media fails as one given no first frame does (on the media thread).
  void Fail();

  struct FeedSource;

 private:
  FeedSource* m_feed = nullptr;
  bool m_hasReader = false;
};

}  // namespace orun
