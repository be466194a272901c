// Text written by strangers (news bodies, server descriptions and rules): Markdown made into
// HTML by `marked` with every raw HTML piece of the source shown as text, then cleaned by
// DOMPurify on a short allow-list. No picture is fetched, no script or handler survives, and a
// link opens in the system's browser only when it is http or https. The text's headings sit
// below the heading it is shown under: its topmost becomes the level the caller names.
import { useMemo, type MouseEvent } from "react";
import { Marked, type Token, type Tokens } from "marked";
import DOMPurify from "dompurify";
import { isWebAddress, openInBrowser } from "../opener";

const escapeHtml = (source: string) => source.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

const markdown = new Marked({
  async: false,
  gfm: true,
  renderer: {
    // Raw HTML in the source is shown as the text it is.
    html: (token: Tokens.HTML | Tokens.Tag) => escapeHtml(token.text),
    // A picture would be a request to a stranger's server: its description stands in.
    image: (token: Tokens.Image) => escapeHtml(token.text),
  },
});

const purifier = DOMPurify();
const ALLOWED_TAGS = ["p", "br", "hr", "strong", "em", "b", "i", "del", "s", "code", "pre", "blockquote", "ul", "ol", "li", "h1", "h2", "h3", "h4", "h5", "h6", "a", "table", "thead", "tbody", "tr", "th", "td"];
/** The links DOMPurify keeps; `openInBrowser` checks each again when it is followed. */
const WEB_ADDRESS = /^https?:\/\//i;

/** The level of every heading of `tokens` moved so that the topmost is `top` (h6 at most). */
function shiftHeadings(tokens: Token[], top: number) {
  const headings: Tokens.Heading[] = [];
  markdown.walkTokens(tokens, (token) => {
    if (token.type === "heading") headings.push(token as Tokens.Heading);
  });
  const highest = Math.min(...headings.map((heading) => heading.depth));
  for (const heading of headings) heading.depth = Math.min(6, top + heading.depth - highest);
}

/** The cleaned HTML of a Markdown text whose headings start at level `headingsFrom`. */
export function remoteHtml(source: string, headingsFrom: number): string {
  const tokens = markdown.lexer(source);
  shiftHeadings(tokens, headingsFrom);
  const html = markdown.parser(tokens) as string;
  return purifier.sanitize(html, { ALLOWED_TAGS, ALLOWED_ATTR: ["href", "title"], ALLOWED_URI_REGEXP: WEB_ADDRESS, ALLOW_DATA_ATTR: false });
}

/** A link in remote text never navigates the page: a web address opens in the browser. */
function openLink(event: MouseEvent<HTMLElement>) {
  const link = (event.target as HTMLElement).closest("a");
  if (!link) return;
  event.preventDefault();
  const href = link.getAttribute("href");
  if (isWebAddress(href)) void openInBrowser(href);
}

/** `headingsFrom`: the level the text's topmost heading takes, one below the heading the text
 * stands under, so that the screen keeps its one `h1` and its outline. */
export function RemoteMarkdown({ source, headingsFrom, className }: { source: string; headingsFrom: 2 | 3 | 4; className?: string }) {
  const html = useMemo(() => remoteHtml(source, headingsFrom), [source, headingsFrom]);
  // The HTML has just been cleaned on the allow-list above.
  return <div className={`remote-text ${className ?? ""}`} onClick={openLink} dangerouslySetInnerHTML={{ __html: html }} />;
}
