// The social service's records as the page shows them, read defensively: whatever the service
// sends, a field of the wrong kind becomes empty, never an error and never markup.

export interface Author {
  nickname: string;
  displayName: string;
}

export interface Post {
  id: string;
  text: string;
  author: Author;
  createdAt: string;
  likes: number;
  liked: boolean;
  bookmarked: boolean;
  comments: number;
  tags: string[];
}

export interface Comment {
  id: string;
  text: string;
  author: Author;
  createdAt: string;
}

export interface Profile {
  nickname: string;
  displayName: string;
  bio: string;
  followers: number;
  following: number;
  isFollowing: boolean;
  posts: number;
}

export interface Server {
  id: string;
  name: string;
  address: string;
  description: string;
  version: string;
  online: number | null;
  maxPlayers: number | null;
}

export interface Rule {
  title: string;
  text: string;
}

type Obj = Record<string, unknown>;

const obj = (value: unknown): Obj => (value && typeof value === "object" && !Array.isArray(value) ? (value as Obj) : {});
const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? Math.floor(value) : 0);
const optionalCount = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null);
const first = (record: Obj, ...keys: string[]): unknown => keys.map((key) => record[key]).find((value) => value !== undefined && value !== null);

/** The entries of a list answer: the array itself, or its `items` or `content`. */
export function entries(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  const record = obj(value);
  const list = first(record, "items", "content", "data");
  return Array.isArray(list) ? list : [];
}

/** The next page's cursor of a list answer, if any. */
export function nextCursor(value: unknown): string | null {
  const cursor = first(obj(value), "nextCursor", "next_cursor");
  return typeof cursor === "string" && cursor !== "" ? cursor : null;
}

export function readAuthor(value: unknown): Author {
  const record = obj(value);
  const nickname = text(first(record, "nickname", "username"));
  return { nickname, displayName: text(first(record, "displayName", "display_name")) || nickname };
}

export function readPost(value: unknown): Post | null {
  const record = obj(value);
  const id = text(record.id);
  if (!id) return null;
  return {
    id,
    text: text(first(record, "text", "content", "body")),
    author: readAuthor(record.author),
    createdAt: text(first(record, "createdAt", "created_at")),
    likes: count(first(record, "likes", "likesCount", "likes_count")),
    liked: record.liked === true || record.isLiked === true,
    bookmarked: record.bookmarked === true || record.isBookmarked === true,
    comments: count(first(record, "comments", "commentsCount", "comments_count")),
    tags: Array.isArray(record.tags) ? record.tags.filter((tag): tag is string => typeof tag === "string") : [],
  };
}

export function readPosts(value: unknown): Post[] {
  return entries(value)
    .map(readPost)
    .filter((post): post is Post => post !== null);
}

export function readComment(value: unknown): Comment | null {
  const record = obj(value);
  const id = text(record.id);
  if (!id) return null;
  return { id, text: text(first(record, "text", "content")), author: readAuthor(record.author), createdAt: text(first(record, "createdAt", "created_at")) };
}

export function readProfile(value: unknown): Profile | null {
  const record = obj(value);
  const author = readAuthor(record);
  if (!author.nickname) return null;
  return {
    ...author,
    bio: text(record.bio),
    followers: count(first(record, "followers", "followersCount", "followers_count")),
    following: count(first(record, "following", "followingCount", "following_count")),
    isFollowing: record.isFollowing === true || record.is_following === true,
    posts: count(first(record, "posts", "postsCount", "posts_count")),
  };
}

export function readProfiles(value: unknown): Profile[] {
  return entries(value)
    .map(readProfile)
    .filter((profile): profile is Profile => profile !== null);
}

export function readServer(value: unknown): Server | null {
  const record = obj(value);
  const id = text(record.id);
  if (!id) return null;
  const players = obj(record.players);
  return {
    id,
    name: text(first(record, "name", "title")) || id,
    address: text(first(record, "address", "ip", "host")),
    description: text(record.description),
    version: text(first(record, "version", "gameVersion")),
    online: optionalCount(first(players, "online") ?? record.online),
    maxPlayers: optionalCount(first(players, "max") ?? record.maxPlayers),
  };
}

export function readRules(value: unknown): Rule[] {
  return entries(value).map((rule) => (typeof rule === "string" ? { title: "", text: rule } : { title: text(obj(rule).title), text: text(first(obj(rule), "text", "description", "content")) }));
}

/** A trending tag: a text, or a record naming it. */
export function readTags(value: unknown): string[] {
  return entries(value)
    .map((tag) => (typeof tag === "string" ? tag : text(first(obj(tag), "tag", "name"))))
    .filter((tag) => tag !== "");
}
