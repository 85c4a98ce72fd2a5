-- Players: only a hash of each token is kept.
CREATE TABLE players (
  id          bigserial PRIMARY KEY,
  name        text        NOT NULL,
  token_hash  text        NOT NULL UNIQUE,
  created_at  timestamptz NOT NULL DEFAULT now()
);

-- Every submitted run, its recording and what its replay showed. A run is
-- queued until a verifier takes it (FOR UPDATE SKIP LOCKED) and decides it.
CREATE TABLE runs (
  id              bigserial PRIMARY KEY,
  player_id       bigint      NOT NULL REFERENCES players(id),
  level           smallint    NOT NULL CHECK (level BETWEEN 0 AND 2),
  map             smallint    NOT NULL CHECK (map BETWEEN 0 AND 9),
  controls        text        NOT NULL CHECK (controls IN ('keys', 'touch', 'controller')),
  skin            smallint    NOT NULL,
  claimed_ms      integer     NOT NULL,
  carrots         integer     NOT NULL,
  cups            integer     NOT NULL,
  version         text        NOT NULL,
  recording       bytea       NOT NULL,
  recording_hash  text        NOT NULL UNIQUE,
  status          text        NOT NULL DEFAULT 'queued' CHECK (status IN ('queued', 'verified', 'refused')),
  reason          text,
  ghost           bytea,
  verify_us       bigint,
  created_at      timestamptz NOT NULL DEFAULT now(),
  decided_at      timestamptz
);
CREATE INDEX runs_queued ON runs (id) WHERE status = 'queued';

-- One entry per player per board: a board is a map and a kind of controls,
-- or 'any' for all of them. Only an improvement replaces an entry.
CREATE TABLE board_entries (
  level        smallint    NOT NULL,
  map          smallint    NOT NULL,
  controls     text        NOT NULL,
  player_id    bigint      NOT NULL REFERENCES players(id),
  run_id       bigint      NOT NULL REFERENCES runs(id),
  time_ms      integer     NOT NULL,
  achieved_at  timestamptz NOT NULL,
  PRIMARY KEY (level, map, controls, player_id)
);
CREATE INDEX board_entries_rank ON board_entries (level, map, controls, time_ms, achieved_at, player_id);
