/* A stand-in for the ALSA sequencer, preloaded into a sequencer-based DAW on a machine whose
 * kernel has no /dev/snd/seq (containers, build machines). Such a DAW refuses to start its
 * audio engine when snd_seq_open() fails, even though its audio and plug-ins run on JACK alone.
 * These definitions take the place of libasound's calls on a sequencer handle: the handle opens,
 * ports and queues are numbered, events sent out are dropped, and nothing ever arrives. The
 * calls on info records (the *_sizeof, *_get_* and *_set_* helpers) stay libasound's own.
 *
 *   LD_PRELOAD=libseq_stand_in.so qtractor ...
 *
 * Used by scripts/qtractor-screenshot.sh only; nothing here is shipped. */
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

/* One sequencer for the process: its handle is only ever compared and passed back. */
static int stand_in_handle;
static int next_port;
static int next_queue;
/* The read end of a pipe nobody writes: a poll on it waits, as on a quiet sequencer. */
static int quiet_fd = -1;

int snd_seq_open(snd_seq_t **handle, const char *name, int streams, int mode) {
    (void)name;
    (void)streams;
    (void)mode;
    if (handle == NULL) return -EINVAL;
    if (quiet_fd < 0) {
        int fds[2];
        if (pipe(fds) != 0) return -errno;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        quiet_fd = fds[0];
    }
    *handle = (snd_seq_t *)&stand_in_handle;
    return 0;
}

int snd_seq_close(snd_seq_t *handle) {
    (void)handle;
    return 0;
}

int snd_seq_client_id(snd_seq_t *handle) {
    (void)handle;
    return 128;
}

int snd_seq_set_client_name(snd_seq_t *handle, const char *name) {
    (void)handle;
    (void)name;
    return 0;
}

int snd_seq_create_simple_port(snd_seq_t *handle, const char *name, unsigned int caps, unsigned int type) {
    (void)handle;
    (void)name;
    (void)caps;
    (void)type;
    return next_port++;
}

int snd_seq_delete_simple_port(snd_seq_t *handle, int port) {
    (void)handle;
    (void)port;
    return 0;
}

int snd_seq_get_port_info(snd_seq_t *handle, int port, snd_seq_port_info_t *info) {
    (void)handle;
    if (info == NULL) return -EINVAL;
    memset(info, 0, snd_seq_port_info_sizeof());
    snd_seq_port_info_set_client(info, 128);
    snd_seq_port_info_set_port(info, port);
    return 0;
}

int snd_seq_set_port_info(snd_seq_t *handle, int port, snd_seq_port_info_t *info) {
    (void)handle;
    (void)port;
    (void)info;
    return 0;
}

/* No other clients and no ports to list or connect to. */
int snd_seq_get_any_client_info(snd_seq_t *handle, int client, snd_seq_client_info_t *info) {
    (void)handle;
    (void)client;
    (void)info;
    return -ENOENT;
}

int snd_seq_get_any_port_info(snd_seq_t *handle, int client, int port, snd_seq_port_info_t *info) {
    (void)handle;
    (void)client;
    (void)port;
    (void)info;
    return -ENOENT;
}

int snd_seq_query_next_client(snd_seq_t *handle, snd_seq_client_info_t *info) {
    (void)handle;
    (void)info;
    return -ENOENT;
}

int snd_seq_query_next_port(snd_seq_t *handle, snd_seq_port_info_t *info) {
    (void)handle;
    (void)info;
    return -ENOENT;
}

int snd_seq_query_port_subscribers(snd_seq_t *handle, snd_seq_query_subscribe_t *subs) {
    (void)handle;
    (void)subs;
    return -ENOENT;
}

int snd_seq_subscribe_port(snd_seq_t *handle, snd_seq_port_subscribe_t *sub) {
    (void)handle;
    (void)sub;
    return 0;
}

int snd_seq_unsubscribe_port(snd_seq_t *handle, snd_seq_port_subscribe_t *sub) {
    (void)handle;
    (void)sub;
    return 0;
}

int snd_seq_alloc_queue(snd_seq_t *handle) {
    (void)handle;
    return next_queue++;
}

int snd_seq_free_queue(snd_seq_t *handle, int q) {
    (void)handle;
    (void)q;
    return 0;
}

int snd_seq_control_queue(snd_seq_t *handle, int q, int type, int value, snd_seq_event_t *ev) {
    (void)handle;
    (void)q;
    (void)type;
    (void)value;
    (void)ev;
    return 0;
}

int snd_seq_get_queue_status(snd_seq_t *handle, int q, snd_seq_queue_status_t *status) {
    (void)handle;
    (void)q;
    if (status == NULL) return -EINVAL;
    memset(status, 0, snd_seq_queue_status_sizeof());
    return 0;
}

int snd_seq_get_queue_tempo(snd_seq_t *handle, int q, snd_seq_queue_tempo_t *tempo) {
    (void)handle;
    (void)q;
    if (tempo == NULL) return -EINVAL;
    memset(tempo, 0, snd_seq_queue_tempo_sizeof());
    return 0;
}

int snd_seq_set_queue_tempo(snd_seq_t *handle, int q, snd_seq_queue_tempo_t *tempo) {
    (void)handle;
    (void)q;
    (void)tempo;
    return 0;
}

int snd_seq_set_queue_timer(snd_seq_t *handle, int q, snd_seq_queue_timer_t *timer) {
    (void)handle;
    (void)q;
    (void)timer;
    return 0;
}

int snd_seq_event_output(snd_seq_t *handle, snd_seq_event_t *ev) {
    (void)handle;
    (void)ev;
    return 0;
}

int snd_seq_event_output_direct(snd_seq_t *handle, snd_seq_event_t *ev) {
    (void)handle;
    (void)ev;
    return 0;
}

int snd_seq_drain_output(snd_seq_t *handle) {
    (void)handle;
    return 0;
}

int snd_seq_drop_output(snd_seq_t *handle) {
    (void)handle;
    return 0;
}

int snd_seq_drop_input(snd_seq_t *handle) {
    (void)handle;
    return 0;
}

int snd_seq_remove_events(snd_seq_t *handle, snd_seq_remove_events_t *spec) {
    (void)handle;
    (void)spec;
    return 0;
}

int snd_seq_event_input(snd_seq_t *handle, snd_seq_event_t **ev) {
    (void)handle;
    if (ev != NULL) *ev = NULL;
    return -EAGAIN;
}

int snd_seq_event_input_pending(snd_seq_t *handle, int fetch_sequencer) {
    (void)handle;
    (void)fetch_sequencer;
    return 0;
}

int snd_seq_poll_descriptors_count(snd_seq_t *handle, short events) {
    (void)handle;
    (void)events;
    return 1;
}

int snd_seq_poll_descriptors(snd_seq_t *handle, struct pollfd *pfds, unsigned int space, short events) {
    (void)handle;
    if (pfds == NULL || space < 1) return 0;
    pfds[0].fd = quiet_fd;
    pfds[0].events = (short)(events & POLLIN);
    pfds[0].revents = 0;
    return 1;
}
