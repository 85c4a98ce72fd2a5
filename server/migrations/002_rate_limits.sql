-- Rate limits shared by every API node: one row per limited caller (a
-- token's hash, an address) and kind of call, holding when its next call is
-- due in the generic cell rate algorithm. A call is allowed while that time
-- is less than a burst ahead of now; each allowed call moves it on by one
-- interval. Unlogged: a crash that loses them only forgives the callers.
CREATE UNLOGGED TABLE rate_limits (
  scope  text        NOT NULL,
  key    text        NOT NULL,
  due    timestamptz NOT NULL,
  PRIMARY KEY (scope, key)
);
CREATE INDEX rate_limits_due ON rate_limits (due);
