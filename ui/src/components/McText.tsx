// Text with the game's "§" formatting codes (pack and mod descriptions): colours 0-9 and a-f,
// bold (l), strikethrough (m), underline (n), italic (o) and reset (r) drawn as the game draws
// them; obfuscated (k) is shown plainly. The colours are tuned per theme so each stays readable.
import type { ReactNode } from "react";

interface Style {
  colour: string | null;
  bold: boolean;
  strike: boolean;
  underline: boolean;
  italic: boolean;
}

const PLAIN: Style = { colour: null, bold: false, strike: false, underline: false, italic: false };

/** The pieces of `text` with the style each is drawn in. */
export function formattedPieces(text: string): { text: string; style: Style }[] {
  const pieces: { text: string; style: Style }[] = [];
  let style = PLAIN;
  let current = "";
  for (let i = 0; i < text.length; i++) {
    const code = text[i] === "§" ? text[i + 1]?.toLowerCase() : undefined;
    if (code === undefined) {
      current += text[i];
      continue;
    }
    i++;
    if (current) pieces.push({ text: current, style });
    current = "";
    if (/[0-9a-f]/.test(code)) style = { ...PLAIN, colour: code };
    else if (code === "l") style = { ...style, bold: true };
    else if (code === "m") style = { ...style, strike: true };
    else if (code === "n") style = { ...style, underline: true };
    else if (code === "o") style = { ...style, italic: true };
    else if (code === "r") style = PLAIN;
  }
  if (current) pieces.push({ text: current, style });
  return pieces;
}

export function McText({ text }: { text: string }): ReactNode {
  return formattedPieces(text).map((piece, index) => {
    const { colour, bold, strike, underline, italic } = piece.style;
    if (!colour && !bold && !strike && !underline && !italic) return piece.text;
    const classes = [colour ? `mc-${colour}` : "", bold ? "mc-bold" : "", strike ? "mc-strike" : "", underline ? "mc-underline" : "", italic ? "mc-italic" : ""];
    return (
      <span key={index} className={classes.filter(Boolean).join(" ")}>
        {piece.text}
      </span>
    );
  });
}
